/*
 * Merges the configuration file into a run request, checks the result and copies it into the run's
 * records. read_run_config fills only what no flag gave; check_run_request then judges the merged
 * values, whichever source they came from, and supplies a default outbox. fill_run_data relies on
 * those checks and turns the UTF-8 texts into Windows-1252 fields through put, which
 * run_destination borrows to test the destination word.
 */
#include "config/run_request.hpp"

#include "data/cp1252.hpp"
#include "platform/mail/mail_settings.hpp"
#include "platform/messages.hpp"
#include "platform/preview.hpp"

namespace pgw52::config {

void read_run_config(const Config& cfg, RunRequest& request, const FlagGiven& given,
                     std::vector<std::string>& orders_files, const OffPaper& off_paper) {
  cfg.require_known_keys(kConfigKeys);
  auto text = [&](const char* flag, const char* key, std::string& target) {
    if (!given(flag))
      if (auto v = cfg.text(key)) target = *v;
  };
  RunRequest& o = request;
  text("--db", "db", o.db);
  if (!given("--mode"))
    if (auto v = cfg.word("mode", {"post", "print"})) o.mode = *v;
  text("--user", "user", o.user);
  text("--application", "application", o.application);
  text("--company", "company", o.company);
  text("--tmpfile", "tmpfile", o.tmpfile);
  text("--printer", "printer", o.printer);
  text("--genprint", "genprint", o.genprint);
  if (!given("--destination"))
    if (auto v = cfg.text("destination")) o.destination = *v;
  if (!given("--copies"))
    if (auto v = cfg.number("copies")) {
      // The range is tested before the cast to int, so the stored count is the number that was
      // written.
      if (*v < 1 || *v > 32767) cfg.reject("copies", tr("debe ir de 1 a 32767"));
      o.copies = int(*v);
    }
  if (!given("--landscape"))
    if (auto v = cfg.flag("landscape")) o.landscape = *v;
  if (!given("--font"))
    if (auto v = cfg.text("font")) o.font = parse_font(*v);
  if (!given("--print"))
    if (auto v = cfg.text("print")) {
      if (!parse_print_option(*v, o.print)) cfg.reject("print", tr("debe ser yes o no"));
      o.print_given = true;
    }
  // The file is added to the list rather than replacing it; its orders are not read here.
  if (!given("--orders"))
    if (auto v = cfg.text("orders")) orders_files.push_back(*v);
  read_mail_config(cfg, o.mail, given("--outbox"), given("--smtp"));
  o.calibrations = read_calibrations(cfg, o.landscape, off_paper);  // after landscape: the paper it checks against
}

// Repeats the mode and copies tests of read_run_config because a value that came from a flag skips
// them there.
void check_run_request(RunRequest& request) {
  if (request.mode != "post" && request.mode != "print") throw UsageError{tr("--mode debe ser post o print")};
  if (request.copies < 1 || request.copies > 32767) throw UsageError{tr("--copies debe ir de 1 a 32767")};
  if (request.mail.transport != "outbox" && request.mail.transport != "smtp")
    throw UsageError{tr("mail.transport debe ser outbox o smtp")};
  check_tmpfile(request.tmpfile);
  // The default folder is derived from tmpfile, so this follows check_tmpfile. It is filled in for
  // either transport.
  if (request.mail.outbox.empty()) request.mail.outbox = default_outbox_dir(request.tmpfile);
}

namespace {

// The number of characters a field can take: a CStr gives up one byte to its terminating zero, so
// CStr<61> holds 60, while Str<9> holds all 9.
template <typename Field>
constexpr std::size_t capacity() {
  return Field::width - (std::is_same_v<Field, CStr<Field::width>> ? 1 : 0);
}

// A text of the request into its field, refused when Windows-1252 cannot hold
// it or it does not fit.
template <typename Field>
void put(Field& field, const std::string& utf8, const char* option) {
  bool lossless = true;
  const std::string t = to_cp1252(utf8, &lossless);
  if (!lossless)
    throw UsageError{trf("{} tiene un carácter que los registros de la base de datos no pueden guardar", option)};
  // The length is measured after the conversion, in Windows-1252 bytes: an "é" takes two bytes in
  // UTF-8 but counts as one here.
  if (t.size() > capacity<Field>()) throw UsageError{trf("{} es demasiado largo", option)};
  field = t;
}

}  // namespace

void fill_run_data(const RunRequest& request, GLO_Globals& GLO, KVT_Settings& KVT) {
  // The work is done on copies because parse_order or put may throw halfway; GLO and KVT change
  // only in the last two statements.
  GLO_Globals glo = GLO;
  KVT_Settings kvt = KVT;
  glo.QGCIG.clear();
  glo.QGCIG.reserve(request.orders.size());
  for (const std::string& order : request.orders) {
    std::string kind, cns;
    parse_order(order, kind, cns);
    QGCIG_Record q;
    q.TIPO = kind;
    q.CNS = cns;
    glo.QGCIG.push_back(q);
  }
  // Any mode other than "post" becomes a print-only run, so a misspelt mode has to be refused
  // earlier, by check_run_request.
  glo.STRING99 = request.mode == "post" ? "0" : "1";
  put(glo.CIAUSR, request.company, "--company");
  put(kvt.USUARIO, request.user, "--user");
  put(kvt.APLICACION, request.application, "--application");
  put(kvt.TMPFILE, request.tmpfile, "--tmpfile");
  put(kvt.GENPRINT, request.genprint, "--genprint");
  // The cast to Short depends on the upper limit of 32767 that check_run_request enforces.
  kvt.NCOPIAS = Short(request.copies);
  kvt.LANDSCAPE = request.landscape ? 1 : 0;
  // Without a font only this switch is cleared; the typeface, size, colour and style keep the
  // values KVT already had.
  kvt.SLCFONT = request.font ? 1 : 0;
  if (request.font) {
    put(kvt.TYPEFACE, request.font->face, "--font");
    kvt.FONTSIZE = Long(request.font->size);
    kvt.FONTCOLOR = Long(request.font->color);
    kvt.FONTSTYLE = Long(request.font->style);
  }
  GLO = std::move(glo);
  KVT = kvt;
}

std::optional<std::string> run_destination(const RunRequest& request) {
  if (!request.destination) return std::nullopt;
  Str<9> probe;  // trailing blanks never count
  // Blanks are cut before the length test, so "Disco" followed by ten blanks still passes;
  // "Impresora" fills the nine characters exactly. The text handed back is in Windows-1252, as
  // probe stores it.
  put(probe, std::string(clip(*request.destination)), "--destination");
  return std::string(probe.clipped());
}

}  // namespace pgw52::config
