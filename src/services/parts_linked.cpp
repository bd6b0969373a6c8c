// The parts that need the PostgreSQL, mail and print server libraries, linked
// into the program (the tests, the desktop, the bench programs).
#include "platform/cups_part.hpp"
#include "platform/mail/mail_part.hpp"
#include "services/postgres_part.hpp"

namespace pgw52 {

const PostgresPart& postgres_part() { return *pgw52_postgresql_part(); }

const MailPart& mail_part() { return *pgw52_mail_part(); }

const CupsPart& cups_part() { return *pgw52_cups_part(); }

}  // namespace pgw52
