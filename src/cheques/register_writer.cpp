/*
 * Collects what happens to a run's checks and notices in memory and writes it to CHQ and CHQIMP in
 * batches. Placing a check records its position, page and cheque; later reports about pages or
 * positions are matched against those records, so a check must be placed before its output is
 * reported. Staged names are written before filing and final states after it. If a run dies in
 * between, the next sole user of the outbox compares the staged files with the filed ones and
 * brings the rows up to date.
 */
#include "cheques/register_writer.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

#include <sys/stat.h>

#include "platform/messages.hpp"
#include "data/cp1252.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

constexpr int kWaitSeconds = 10;  // for the register rows, held by other runs only briefly
constexpr std::size_t kNoticeBatch = 200;

constexpr const char* kKey = " WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? AND N_CHEQUE = ?";

// Fills four parameters in a row, in the order kKey names them: with `first` 2 they take 2 to 5,
// and the caller goes on at 6.
void bind_key(Statement& st, int first, const ChequeKey& k) {
  st.bind_text(first, to_utf8(k.bank));
  st.bind_text(first + 1, to_utf8(k.branch));
  st.bind_text(first + 2, to_utf8(k.account));
  st.bind_int(first + 3, k.number);
}

// The reset follows a failure as well, so the statement can be bound again for another row.
bool run(Statement& st) {
  const bool ok = st.step() != Step::Error;
  st.reset();
  return ok;
}

// The digits must fill the whole trimmed text and give more than zero: "00123" yields 123, while
// "12A", "0" and a number too large for Int64 are refused.
bool whole_number(std::string_view text, Int64& out) {
  text = clip(left_trim(text));
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && out > 0;
}

}  // namespace

// The file itself need not exist, since weakly_canonical resolves the part of the path that does.
// If resolving fails, the name is only tidied as text: "/a/b/../c.eml" becomes "/a/c.eml" with its
// links left as they are.
std::string notice_file_name(const fs::path& eml) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(eml, ec), ec);
  return (ec ? fs::absolute(eml).lexically_normal() : resolved).string();
}

std::string RegisterWriter::notice_name(const fs::path& eml) {
  // A message's own name is never a link: the outbox names its files itself.
  const fs::path folder = eml.parent_path();
  // Without a folder, or with a last part that is no real name, joining folder and name would not
  // give the full path, so the whole path is resolved.
  if (folder.empty() || !eml.has_filename() || eml.filename() == "." || eml.filename() == "..")
    return notice_file_name(eml);
  // The folder is compared as given, so a run that files all its notices in one folder resolves it
  // once.
  if (folder != notice_folder_ || notice_folder_name_.empty()) {
    notice_folder_name_ = notice_file_name(folder);
    notice_folder_ = folder;
  }
  return (fs::path(notice_folder_name_) / eml.filename()).string();
}

RegisterWriter::RegisterWriter(DataModule& db, Tell tell) : db_(db), tell_(std::move(tell)) {}

// Calls must come in ascending position, because rows are appended as they arrive and
// at_position() searches them by halves.
void RegisterWriter::placed(Long position, std::size_t page, std::string_view bank, std::string_view branch,
                            std::string_view account, std::string_view cheque) {
  Int64 number = 0;
  if (!whole_number(cheque, number)) return;
  Account named{std::string(clip(bank)), std::string(clip(branch)), std::string(clip(account))};
  // The index offered is the size before the push, so map and vector agree: the first account gets
  // 0, the next new one 1. A known account keeps its index and adds nothing.
  const auto [at, added] = account_index_.try_emplace(named, std::uint32_t(accounts_.size()));
  if (added) accounts_.push_back(std::move(named));
  placed_.push_back({position, at->second, page, number, std::time(nullptr)});
}

ChequeKey RegisterWriter::cheque_of(const Placed& p) const {
  const Account& a = accounts_[p.account];
  return {a.bank, a.branch, a.account, p.number};
}

// Gives null when no check was placed at that position or its number was passed over; the notice
// methods then record nothing.
const RegisterWriter::Placed* RegisterWriter::at_position(Long position) const {
  const auto it = std::lower_bound(placed_.begin(), placed_.end(), position,
                                   [](const Placed& p, Long pos) { return p.position < pos; });
  return it != placed_.end() && it->position == position ? &*it : nullptr;
}

// Runs `updates` in one transaction: if it returns false, all its rows are rolled back. The reason
// is read before the rollback, so that the rollback cannot replace it, and then told to the user.
bool RegisterWriter::write(const std::string& what, const std::function<bool()>& updates) {
  auto failed = [&](const std::string& why) {
    if (tell_) tell_(trf("No se pudo anotar en el registro de cheques {}: {}", what, why));
    return false;
  };
  db_.begin(kWaitSeconds, {File::CHQ});
  if (db_.error_code() != kNoError) return failed(db_.file_error());
  if (!updates()) {
    const std::string why = db_.connection().last_error();
    db_.rollback();
    return failed(why);
  }
  db_.commit();
  return db_.error_code() == kNoError || failed(db_.file_error());
}

void RegisterWriter::pages_output(const std::vector<std::size_t>& pages) {
  const std::set<std::size_t> done(pages.begin(), pages.end());
  std::vector<const Placed*> printed;
  for (const Placed& p : placed_)
    if (done.contains(p.page)) printed.push_back(&p);
  if (printed.empty()) return;
  write(tr("que los cheques se imprimieron"), [&] {
    // One print a run for a registered cheque: a page output twice in one
    // run (its copy, then the printer) counts once. The count goes first,
    // while the run has not logged the print, then the log; neither waits
    // for the other's answer, so all go to the database together.
    Statement* st = db_.cached(std::string("UPDATE CHQ SET SALIDA_CHEQUE = ?, IMPRESIONES = IMPRESIONES + 1") + kKey +
                               " AND NOT EXISTS (SELECT 1 FROM CHQIMP WHERE CHQIMP.BANCO = CHQ.BANCO AND "
                               "CHQIMP.SUCURSAL = CHQ.SUCURSAL AND CHQIMP.CTA_BCO = CHQ.CTA_BCO AND "
                               "CHQIMP.N_CHEQUE = CHQ.N_CHEQUE AND CHQIMP.CORRIDA = ?)");
    // Selecting from CHQ means an unregistered cheque logs nothing. On a second output in the same
    // run the update above finds the log row and leaves IMPRESIONES alone, and this insert meets
    // the conflict and does nothing.
    Statement* log = db_.cached(std::string("INSERT INTO CHQIMP (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, CORRIDA, USUARIO, "
                                            "MOMENTO, DESTINO, IDENTIDAD) SELECT BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, "
                                            "?, ?, ?, ?, ? FROM CHQ") +
                                kKey + " ON CONFLICT (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, CORRIDA) DO NOTHING");
    if (!st || !log) return false;
    const std::string& identity = db_.identity();
    for (const Placed* p : printed) {
      const ChequeKey k = cheque_of(*p);
      st->bind_text(1, kCheckPrinted);
      bind_key(*st, 2, k);
      st->bind_text(6, db_.GLO.CORRIDA);
      db_.queue(*st);
      log->bind_text(1, db_.GLO.CORRIDA);
      log->bind_text(2, to_utf8(db_.KVT.USUARIO.clipped()));
      log->bind_text(3, register_moment(p->at));
      log->bind_text(4, to_utf8(db_.KVT.DESTINO.clipped()));
      log->bind_text(5, identity);
      bind_key(*log, 6, k);
      db_.queue(*log);
    }
    // A negative result counts as success; any other makes write() roll back counts and log
    // together.
    return db_.connection().run_queued() < 0;
  });
}

void RegisterWriter::notice_made(Long position, const NoticeResult& result) {
  const Placed* p = at_position(position);
  if (!p) return;
  std::string_view state;
  switch (result.status) {
    case NoticeStatus::Sent: state = kNoticeSent; break;
    case NoticeStatus::Queued:
    case NoticeStatus::Pending: state = kNoticeInOutbox; break;
    default: return;  // not in the outbox to be sent: still to be made
  }
  notices_.push_back({cheque_of(*p), state, notice_name(result.file)});
  if (notices_.size() >= kNoticeBatch) flush();
}

void RegisterWriter::notice_staged(Long position, const fs::path& staged) {
  if (const Placed* p = at_position(position)) staged_.push_back({cheque_of(*p), kOutputPending, staged.string()});
}

bool RegisterWriter::flush_staged() {
  if (staged_.empty()) return true;
  std::vector<NoticeState> batch;
  // The list is emptied before the write, so a batch that fails is not tried again by the next
  // call.
  batch.swap(staged_);
  return write(tr("los avisos de pago"), [&] {
    Statement* st = db_.cached(std::string("UPDATE CHQ SET AVISO = ?") + kKey + " AND SALIDA_AVISO = ?");
    if (!st) return false;
    for (const NoticeState& n : batch) {
      st->bind_text(1, n.file);
      bind_key(*st, 2, n.cheque);
      // Only a notice still "pendiente" takes the hidden name; one already filed keeps the name it
      // was filed under.
      st->bind_text(6, kOutputPending);
      if (!run(*st)) return false;
    }
    return true;
  });
}

bool RegisterWriter::flush() {
  if (notices_.empty()) return true;
  std::vector<NoticeState> batch;
  batch.swap(notices_);
  return write("los avisos de pago", [&] {
    // A notice already delivered stays "enviado" when a second one waits in the outbox.
    Statement* st = db_.cached(std::string("UPDATE CHQ SET SALIDA_AVISO = ?, AVISO = ?") + kKey +
                               " AND (SALIDA_AVISO <> ? OR ? = ?)");
    if (!st) return false;
    for (const NoticeState& n : batch) {
      st->bind_text(1, n.state);
      st->bind_text(2, n.file);
      bind_key(*st, 3, n.cheque);
      // Parameters 7 to 9 let a row through if it is not yet "enviado" or if the new state is
      // "enviado". So "en bandeja" cannot replace "enviado", but a second delivery can still
      // update the file name.
      st->bind_text(7, kNoticeSent);
      st->bind_text(8, n.state);
      st->bind_text(9, kNoticeSent);
      if (!run(*st)) return false;
    }
    return true;
  });
}

namespace {

// The messages of the outbox and of its "sent/" folder by the file they are.
struct FiledMessages {
  // Device and inode identify a file whatever its name, so a staged message is recognised under
  // the name it was filed with.
  std::map<std::pair<dev_t, ino_t>, std::pair<fs::path, bool>> by_file;  // -> (name in the outbox, sent)
  explicit FiledMessages(const fs::path& outbox) {
    for (const bool sent : {false, true}) {
      std::error_code ec;
      for (fs::directory_iterator it(sent ? outbox / "sent" : outbox, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        const std::string name = it->path().filename().string();
        if (it->path().extension() != ".eml" || name[0] == '.' || ::stat(it->path().c_str(), &st) != 0) continue;
        // "sent" is listed second, so a file found in both folders ends as sent. The name kept is
        // the one in the outbox even for a sent message, as AVISO is matched by that name.
        by_file[{st.st_dev, st.st_ino}] = {outbox / name, sent};
      }
    }
  }
  const std::pair<fs::path, bool>* of(const fs::path& staged) const {
    struct stat st {};
    if (::stat(staged.c_str(), &st) != 0) return nullptr;
    const auto it = by_file.find({st.st_dev, st.st_ino});
    return it == by_file.end() ? nullptr : &it->second;
  }
};

}  // namespace

bool settle_killed_notices(Connection& c, const fs::path& outbox, std::string& error) {
  struct Row {
    std::string bank, branch, account;
    Int64 number;
    fs::path staged;
  };
  std::vector<Row> rows;
  {
    auto st =
        c.prepare("SELECT BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, AVISO FROM CHQ WHERE SALIDA_AVISO = ? AND AVISO <> ''");
    if (!st) {
      error = c.last_error();
      return false;
    }
    st->bind_text(1, kOutputPending);
    Step r;
    while ((r = st->step()) == Step::Row)
      rows.push_back(
          {st->column_text(0), st->column_text(1), st->column_text(2), st->column_int(3), st->column_text(4)});
    if (r == Step::Error) {
      error = c.last_error();
      return false;
    }
  }
  // With nothing to settle, the outbox is not listed and no transaction is opened.
  if (rows.empty()) return true;
  const FiledMessages filed(outbox);
  if (!c.begin(kWaitSeconds * 1000)) {
    error = c.last_error();
    return false;
  }
  // The rows were read before this transaction began, so the state is tested again and a row
  // changed meanwhile is left alone.
  auto st = c.prepare(std::string("UPDATE CHQ SET SALIDA_AVISO = ?, AVISO = ?") + kKey + " AND SALIDA_AVISO = ?");
  bool ok = st != nullptr;
  for (const Row& row : rows) {
    if (!ok) break;
    const auto* message = filed.of(row.staged);
    // A notice without a filed message stays "pendiente" and loses its file name, so later calls
    // no longer select it.
    st->bind_text(1, !message ? kOutputPending : message->second ? kNoticeSent : kNoticeInOutbox);
    st->bind_text(2, message ? notice_file_name(message->first) : std::string());
    st->bind_text(3, row.bank);
    st->bind_text(4, row.branch);
    st->bind_text(5, row.account);
    st->bind_int(6, row.number);
    st->bind_text(7, kOutputPending);
    ok = run(*st);
  }
  if (ok) ok = c.commit();
  if (!ok) {
    error = c.last_error();
    c.rollback();
  }
  return ok;
}

std::unique_ptr<FolderClaim> claim_outbox(Connection* c, const fs::path& outbox, std::string& error) {
  auto claim = std::make_unique<FolderClaim>(outbox.string());
  // While others use the outbox, its hidden files may be messages they are still staging, so
  // nothing is settled or removed.
  if (!claim->sole()) return claim;
  // Without the register settled, a hidden file that is a second name of a
  // filed message stays: it is what tells a later user which notice that was.
  const bool settled = c && settle_killed_notices(*c, outbox, error);
  for (const fs::path& leftover : outbox_leftovers(outbox)) {
    std::error_code ec;
    // A link count of 1 means the file has no second name, so no filed message depends on it. If
    // the count cannot be read, the result is not 1 and the file stays.
    if (settled || fs::hard_link_count(leftover, ec) == 1) fs::remove(leftover, ec);
  }
  // Sharing comes after the clean-up, so that the removal runs while this user is still alone.
  claim->share();
  return claim;
}

// The row is found by the text of AVISO, so `eml` must be the path in the outbox, not the one
// under "sent". That no row matches is not an error.
bool mark_notice_sent(Connection& c, const fs::path& eml, std::string& error) {
  auto st = c.prepare("UPDATE CHQ SET SALIDA_AVISO = ? WHERE AVISO = ? AND SALIDA_AVISO = ?");
  bool ok = st != nullptr;
  if (ok) {
    st->bind_text(1, kNoticeSent);
    st->bind_text(2, notice_file_name(eml));
    st->bind_text(3, kNoticeInOutbox);
    ok = st->step() != Step::Error;
  }
  if (!ok) error = c.last_error();
  return ok;
}

}  // namespace pgw52
