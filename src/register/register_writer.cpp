/*
 * Notes in CHQ what became of the cheques a run placed on its pages. Each cheque is first
 * remembered in memory with its position and page; finished pages and notices are later traced
 * back through that list to the register key. Updates go through one transaction wrapper that
 * tells the user of a failure and returns false. Print results are written at once, while notice
 * results gather into batches, so a last flush must follow the last notice. Marking a notice as
 * sent stands apart: it finds its row by the message's file name alone.
 */
#include "register/register_writer.hpp"

#include <algorithm>
#include <charconv>
#include <set>

#include "data/cp1252.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

constexpr int kWaitSeconds = 10;  // for the register rows, held by other runs only briefly
constexpr std::size_t kNoticeBatch = 200;

// Its four placeholders are the ones bind_key fills; `first` there must be the index of the BANCO
// placeholder in the whole statement.
constexpr const char* kKey = " WHERE BANCO = ? AND SUCURSAL = ? AND CTA_BCO = ? AND N_CHEQUE = ?";

void bind_key(Statement& st, int first, const ChequeKey& k) {
  st.bind_text(first, to_utf8(k.bank));
  st.bind_text(first + 1, to_utf8(k.branch));
  st.bind_text(first + 2, to_utf8(k.account));
  st.bind_int(first + 3, k.number);
}

// Resets even after an error, so that the cached statement can be bound again for the next row.
bool run(Statement& st) {
  const bool ok = st.step() != Step::Error;
  st.reset();
  return ok;
}

// True only for a positive number that fills the whole trimmed text: "12a", "0", "-3", an empty
// text and digits beyond Int64 are all refused.
bool whole_number(std::string_view text, Int64& out) {
  text = clip(left_trim(text));
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && out > 0;
}

}  // namespace

// Gives a message one spelling of its path, because mark_notice_sent compares this text with the
// AVISO that flush stored. If links cannot be resolved, the absolute path is only tidied as text.
std::string notice_file_name(const fs::path& eml) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(eml, ec), ec);
  return (ec ? fs::absolute(eml).lexically_normal() : resolved).string();
}

RegisterWriter::RegisterWriter(DataModule& db, Tell tell) : db_(db), tell_(std::move(tell)) {}

// Must be called in ascending order of position, as at_position searches the list by halving. A
// cheque whose text is no positive number is not remembered, so nothing is noted for it later.
void RegisterWriter::placed(Long position, std::size_t page, std::string_view bank, std::string_view branch,
                            std::string_view account, std::string_view cheque) {
  Int64 number = 0;
  if (!whole_number(cheque, number)) return;
  Account named{std::string(clip(bank)), std::string(clip(branch)), std::string(clip(account))};
  const auto [at, added] = account_index_.try_emplace(named, std::uint32_t(accounts_.size()));
  // try_emplace copied the key, so `named` can still be moved here. The index it stored is the
  // size before this push, which is where the account now lands.
  if (added) accounts_.push_back(std::move(named));
  placed_.push_back({position, at->second, page, number});
}

ChequeKey RegisterWriter::cheque_of(const Placed& p) const {
  const Account& a = accounts_[p.account];
  return {a.bank, a.branch, a.account, p.number};
}

const RegisterWriter::Placed* RegisterWriter::at_position(Long position) const {
  const auto it = std::lower_bound(placed_.begin(), placed_.end(), position,
                                   [](const Placed& p, Long pos) { return p.position < pos; });
  return it != placed_.end() && it->position == position ? &*it : nullptr;
}

// Runs `updates` inside a transaction on CHQ: all its rows are committed or none is. A false from
// `updates` must come from a failed statement, since the reason told is the connection's last
// error.
bool RegisterWriter::write(const std::string& what, const std::function<bool()>& updates) {
  auto failed = [&](const std::string& why) {
    if (tell_) tell_("No se pudo anotar en el registro de cheques " + what + ": " + why);
    return false;
  };
  db_.begin(kWaitSeconds, {File::CHQ});
  if (db_.error_code() != kNoError) return failed(db_.file_error());
  if (!updates()) {
    // Read before the rollback, which could replace the error of the failed update.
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
  write("que los cheques se imprimieron", [&] {
    Statement* st = db_.cached(std::string("UPDATE CHQ SET SALIDA_CHEQUE = ?, IMPRESIONES = IMPRESIONES + 1") + kKey +
                               " AND ESTADO = ?");
    // One row per cheque and run: a second output in the same run raises IMPRESIONES again but
    // leaves the first CHQIMP row as it is.
    Statement* log = db_.cached(
        "INSERT INTO CHQIMP (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, CORRIDA, USUARIO, MOMENTO, DESTINO, IDENTIDAD) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (BANCO, SUCURSAL, CTA_BCO, N_CHEQUE, CORRIDA) DO NOTHING");
    if (!st || !log) return false;
    const std::string moment = register_moment();
    for (const Placed* p : printed) {
      const ChequeKey k = cheque_of(*p);
      st->bind_text(1, kCheckPrinted);
      bind_key(*st, 2, k);
      st->bind_text(6, kChequeIssued);
      const bool stepped = st->step() != Step::Error;
      const bool issued = st->changes() > 0;
      st->reset();
      if (!stepped) return false;
      if (!issued) continue;  // a void cheque is not counted
      bind_key(*log, 1, k);
      log->bind_text(5, db_.GLO.CORRIDA);
      log->bind_text(6, to_utf8(db_.KVT.USUARIO.clipped()));
      log->bind_text(7, moment);
      log->bind_text(8, to_utf8(db_.KVT.DESTINO.clipped()));
      log->bind_text(9, db_.identity());
      if (!run(*log)) return false;
    }
    return true;
  });
}

// Ignores a position that was never placed and any status that is neither sent nor waiting, so
// SALIDA_AVISO keeps its value for those.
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
  notices_.push_back({cheque_of(*p), state, notice_file_name(result.file)});
  if (notices_.size() >= kNoticeBatch) flush();
}

void RegisterWriter::flush() {
  if (notices_.empty()) return;
  std::vector<NoticeState> batch;
  // Emptied before the write, so the next flush starts afresh whether or not this one succeeds.
  batch.swap(notices_);
  write("los avisos de pago", [&] {
    // A notice already delivered stays "enviado" when a second one waits in the outbox.
    Statement* st = db_.cached(std::string("UPDATE CHQ SET SALIDA_AVISO = ?, AVISO = ?") + kKey +
                               " AND (SALIDA_AVISO <> ? OR ? = ?)");
    if (!st) return false;
    for (const NoticeState& n : batch) {
      st->bind_text(1, n.state);
      st->bind_text(2, n.file);
      bind_key(*st, 3, n.cheque);
      // Values 7 to 9 decide whether the row may change: a stored "enviado" gives way only to
      // another "enviado", which then also replaces the file name.
      st->bind_text(7, kNoticeSent);
      st->bind_text(8, n.state);
      st->bind_text(9, kNoticeSent);
      if (!run(*st)) return false;
    }
    return true;
  });
}

// Touches only a notice still in the outbox, so repeating the call changes nothing. A file that no
// row names is not an error: the result is still true.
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
