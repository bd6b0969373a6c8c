// The parts of the pgw52 program that need libraries a run may never call,
// each loaded from the program's module of it the first time it is asked for.
#include "platform/cups_part.hpp"
#include "platform/mail/mail_part.hpp"
#include "platform/plugin_module.hpp"
#include "services/postgres_part.hpp"

namespace pgw52 {
namespace {

template <class Part>
const Part& part_of_module(const char* file, const char* factory) {
  using Factory = const Part* (*)();
  return *reinterpret_cast<Factory>(module_factory(file, factory))();
}

}  // namespace

const PostgresPart& postgres_part() {
  static const PostgresPart& part = part_of_module<PostgresPart>("pgw52-postgresql.so", "pgw52_postgresql_part");
  return part;
}

const MailPart& mail_part() {
  static const MailPart& part = part_of_module<MailPart>("pgw52-mail.so", "pgw52_mail_part");
  return part;
}

const CupsPart& cups_part() {
  static const CupsPart& part = part_of_module<CupsPart>("pgw52-cups.so", "pgw52_cups_part");
  return part;
}

}  // namespace pgw52
