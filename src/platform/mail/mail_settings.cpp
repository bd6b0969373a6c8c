/*
 * Derives the outbox from the temporary file's folder: "/x/run.tmp" gives "/x/outbox", a bare file
 * name gives "outbox".
 */
#include "platform/mail/mail_settings.hpp"

#include <filesystem>

namespace pgw52 {

std::string default_outbox_dir(std::string_view tmpfile) {
  const std::filesystem::path parent = std::filesystem::path(std::string(tmpfile)).parent_path();
  return (parent.empty() ? std::filesystem::path("outbox") : parent / "outbox").string();
}

}  // namespace pgw52
