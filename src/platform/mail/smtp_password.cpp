/*
 * Finds the password for the SMTP login by a fixed order of sources: none without a user, then the
 * configured file, then the environment. A configured file is final: if it is rejected, its error
 * is returned and the environment is not tried.
 */
#include "platform/mail/smtp_password.hpp"

#include "platform/messages.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pgw52 {
namespace {

bool password_from_file(const std::string& file, std::string& password, std::string& error) {
  // The last path component may not be a symbolic link, or the open fails. The checks below use
  // this descriptor and not the path, so they concern the very file that is read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = trf("no se puede abrir mail.smtp_password_file {}: {}", file, std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = trf("mail.smtp_password_file {} no es un archivo", file);
    return false;
  }
  // Another user's file, private as it may be, holds that user's secret or
  // one planted for this user: either way it is not this user's password.
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    error = trf("mail.smtp_password_file {} es de otro usuario; use un archivo suyo, legible solo por usted", file);
    return false;
  }
  // Any permission bit for group or others refuses the file: 0600 passes, 0640 leaves 0040 and
  // does not.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ::close(fd);
    error = trf(
        "mail.smtp_password_file {} puede ser leído por otros usuarios; déjelo legible solo por su dueño (chmod 600)",
        file);
    return false;
  }
  std::string content;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) content.append(buf, std::size_t(n));
  ::close(fd);
  // "abc\r\n" gives 3 and so "abc". Without a line end the result is npos, and substr takes the
  // whole content.
  const std::size_t eol = content.find_first_of("\r\n");
  password = content.substr(0, eol);
  std::memset(content.data(), 0, content.size());
  return true;
}

}  // namespace

bool smtp_password(const MailSettings& settings, std::string& password, std::string& error) {
  // Cleared first, so a failed call cannot leave an earlier password in place.
  password.clear();
  if (settings.smtp_user.empty()) return true;
  if (!settings.smtp_password_file.empty()) return password_from_file(settings.smtp_password_file, password, error);
  if (const char* env = std::getenv("PGW52_SMTP_PASSWORD")) {
    password = env;
    return true;
  }
  error =
      trf("falta la contraseña SMTP de {}: defina mail.smtp_password_file o la variable de entorno PGW52_SMTP_PASSWORD",
          settings.smtp_user);
  return false;
}

}  // namespace pgw52
