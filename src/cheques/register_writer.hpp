// What a run tells the cheque register about the outputs of its checks and
// notices, each only once the output is durable: a check becomes "impreso"
// (and counts one more print) when its page copy or print file is on disk or
// a printer took the job; a notice becomes "en bandeja" when its message lies
// in the outbox and "enviado" when it was delivered. Many rows are written in
// one transaction. A row that cannot be written keeps its earlier state, which
// never claims more than happened; the user is told.
#pragma once

#include <filesystem>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <string_view>
#include <vector>

#include "platform/mail/outbox.hpp"
#include "cheques/cheque_register.hpp"
#include "services/o_enviarmail.hpp"

namespace pgw52 {

class RegisterWriter {
 public:
  using Tell = std::function<void(std::string_view line)>;
  RegisterWriter(DataModule& db, Tell tell);

  // The check of the committed order at `position` of the selection lies on
  // page `page` (from 1) of the report; `cheque` is the number it prints. A
  // number that is no whole number names no registered cheque and is passed over.
  void placed(Long position, std::size_t page, std::string_view bank, std::string_view branch, std::string_view account,
              std::string_view cheque);

  // These pages (from 1) reached their destination: each check on them is
  // one print of its cheque, once per run, whatever became of the cheque
  // since it was put on its page (a void after that comes after the print).
  void pages_output(const std::vector<std::size_t>& pages);

  // The notice of the order at `position` was made with this result; written
  // by flush(), or when many wait.
  void notice_made(Long position, const NoticeResult& result);
  // False when the register could not be written (the user was told).
  bool flush();

  // The message of the notice of the order at `position` lies written under
  // the hidden name `staged`, not yet filed: the register names it there
  // while the notice stays "pendiente" (see settle_killed_notices), written
  // by flush_staged() before the batch is filed.
  void notice_staged(Long position, const std::filesystem::path& staged);
  bool flush_staged();

 private:
  // Kept for every committed order of the run: numbers only, the account
  // named once in accounts_ for all the cheques drawn on it.
  struct Placed {
    Long position;
    std::uint32_t account;  // index in accounts_
    std::size_t page;
    Int64 number;
    std::time_t at;  // when the check was put on its page
  };
  struct Account {
    std::string bank, branch, account;
    bool operator<(const Account& o) const {
      return std::tie(bank, branch, account) < std::tie(o.bank, o.branch, o.account);
    }
  };
  struct NoticeState {
    ChequeKey cheque;
    std::string_view state;
    std::string file;
  };
  const Placed* at_position(Long position) const;
  ChequeKey cheque_of(const Placed& p) const;
  bool write(const std::string& what, const std::function<bool()>& updates);
  // notice_file_name() of a message in the folder of the one before, its
  // folder resolved once rather than link by link for every notice.
  std::string notice_name(const std::filesystem::path& eml);

  DataModule& db_;
  Tell tell_;
  std::vector<Placed> placed_;  // in ascending position
  std::vector<Account> accounts_;
  std::map<Account, std::uint32_t> account_index_;
  std::vector<NoticeState> notices_;
  std::vector<NoticeState> staged_;
  std::filesystem::path notice_folder_;  // the folder of the last notice named, as given
  std::string notice_folder_name_;       // and as the register names it
};

// How the register names a notice's message file: its full path with links
// resolved, the same from any working folder, before and after it is sent.
std::string notice_file_name(const std::filesystem::path& eml);

// What a killed "Email" run left of its notices, settled by the next user of
// the outbox that is alone there (see FolderClaim): a notice still
// "pendiente" whose register row names a hidden staged message becomes "en
// bandeja" (or "enviado") when that message was filed in the outbox (or sent
// meanwhile), and is to be made again otherwise. The caller then removes the
// hidden files. False with `error` when the register cannot be read or written.
bool settle_killed_notices(Connection& c, const std::filesystem::path& outbox, std::string& error);

// The outbox claimed for as long as the result lives; when its user is alone
// there, what killed users left is settled in the register of `c` (when
// given) and their hidden files removed. `error` tells why the register could
// not be settled (the hidden files then stay for a later user).
std::unique_ptr<FolderClaim> claim_outbox(Connection* c, const std::filesystem::path& outbox, std::string& error);

// `pgw52 outbox send` delivered the message that lay at `eml`: its cheque's
// notice becomes "enviado". False with `error` when the register cannot be written.
bool mark_notice_sent(Connection& c, const std::filesystem::path& eml, std::string& error);

}  // namespace pgw52
