// Finds the message catalogues of the program and reads the user's language.
#include "platform/messages.hpp"

#include <libintl.h>

#include <clocale>
#include <filesystem>

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

constexpr const char* kDomain = "pgw52";

// Beside the program in its build folder (locale/), or one folder up for the
// desktop, which is built in desktop/ below it; else in the share/locale of
// the tree it is installed into, wherever that tree was put.
std::string catalogue_folder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "/usr/share/locale";
  for (const fs::path& built : {program.parent_path() / "locale", program.parent_path().parent_path() / "locale"})
    if (fs::is_directory(built, ec)) return built.string();
  return (program.parent_path().parent_path() / "share" / "locale").string();
}

}  // namespace

void start_messages() {
  // Only the messages follow the locale: numbers, dates and characters keep
  // the rules the run's files are written with.
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(kDomain, catalogue_folder().c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  textdomain(kDomain);
}

const char* tr(const char* msgid) { return dgettext(kDomain, msgid); }

std::string message_language() {
  // The empty message id gives the header of the catalogue in use, none
  // when the messages stay as written.
  static constexpr const char* kHeaderId = "";
  const std::string header = dgettext(kDomain, kHeaderId);
  const std::string key = "Language: ";
  const auto at = header.find(key);
  if (at == std::string::npos) return "es";
  const auto end = header.find_first_of("\n_", at + key.size());
  const std::string language = header.substr(at + key.size(), end - at - key.size());
  return language.empty() ? "es" : language;
}

}  // namespace pgw52
