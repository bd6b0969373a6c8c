/*
 * Keeps messages as numbered files in a folder and moves them to subfolders once their fate is
 * known. A message is first written to a hidden file, then linked under the first free number, and
 * the folder is flushed so that the new name lasts. Numbers are shared by the outbox, "sent" and
 * "failed", so a moved message keeps its name without meeting another. Each Outbox remembers the
 * next number to try, while link() settles races with other runs.
 */
#include "platform/mail/outbox.hpp"

#include "platform/messages.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/atomic_file.hpp"
#include "platform/file_links.hpp"

namespace fs = std::filesystem;

namespace pgw52 {
namespace {

// Zero padding makes name order equal number order up to 99999999, which pending() relies on when
// it sorts by path.
constexpr int kNumberDigits = 8;

// The leading dot rules out hidden temporary files, and the size test a bare ".eml". Reason files
// end in ".err" and so do not match either.
bool is_message_name(const std::string& name) {
  return name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".eml") == 0;
}

// The sequence number that starts a message name; 0 when it has none.
unsigned number_of(const std::string& name) {
  unsigned n = 0;
  for (std::size_t i = 0; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    n = n * 10 + unsigned(name[i] - '0');
  return n;
}

// A folder that does not exist yet gives 0: the iterator reports through `ec` and the loop never
// starts.
unsigned highest_number_in(const fs::path& folder) {
  unsigned highest = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (is_message_name(it->path().filename().string()))
      highest = std::max(highest, number_of(it->path().filename().string()));
  return highest;
}

std::string numbered_name(unsigned n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*u.eml", kNumberDigits, n);
  return buf;
}

// Notices are written under hidden names that a killed run's cleanup finds.
WholeFileOptions hidden_in(const fs::path& folder, bool flush = true) {
  // The temporary file lies in the folder of its final name because neither link() nor rename()
  // works across file systems. outbox_leftovers looks for this same ".tmp-" prefix.
  return {.temporary = (folder / ".tmp-XXXXXX").string(), .unnamed = false, .flush = flush};
}

// A hidden temporary file in `folder` holding `content`, flushed to disk with `flush`.
bool write_temporary(const fs::path& folder, std::string_view content, fs::path& temp, std::string& error, bool flush) {
  // Never given a name of its own: store_staged links it to its numbered ones.
  WholeFile file((folder / ".tmp").string(), hidden_in(folder, flush));
  // Each step runs only if the one before returned 0; the first error number is the one reported.
  int e = file.open();
  if (e == 0) e = file.write(content);
  if (e == 0) e = file.finish();
  if (e != 0) {
    error = trf("no se puede escribir en {}: {}", folder.string(), std::strerror(e));
    return false;
  }
  temp = file.release();
  return true;
}

// A new name in the folder is on disk once the folder is.
bool folder_durable(const fs::path& folder, std::string& error) {
  const int e = sync_folder(folder.string());
  if (e != 0) error = trf("no se puede escribir en {}: {}", folder.string(), std::strerror(e));
  return e == 0;
}

bool ensure_folder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) error = trf("no se puede crear la carpeta {}: {}", folder.string(), ec.message());
  return !ec;
}

}  // namespace

std::vector<fs::path> outbox_leftovers(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const fs::path& folder : {dir, dir / "sent", dir / "failed"}) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().rfind(".tmp-", 0) == 0) out.push_back(it->path());
  }
  return out;
}

fs::path reason_path(const fs::path& eml) { return fs::path(eml.string() + ".err"); }

bool write_file_whole(const fs::path& target, std::string_view content, std::string& error) {
  const int e = write_whole_file(target.string(), content, hidden_in(target.parent_path()));
  if (e != 0) error = trf("no se puede escribir {}: {}", target.string(), std::strerror(e));
  return e == 0;
}

Outbox::Outbox(fs::path dir) : dir_(std::move(dir)) {}

// With highest numbers 7 in the outbox, 12 in "sent" and 9 in "failed" the result is 13. Empty
// folders give 1, so 0 stays free to mean that the folders have not been read.
unsigned Outbox::next_number() const {
  return std::max({highest_number_in(dir_), highest_number_in(sent_dir()), highest_number_in(failed_dir())}) + 1;
}

// A number that a message sent or refused meanwhile (by another run) already has.
bool Outbox::number_taken(unsigned n) const {
  std::error_code ec;
  return fs::exists(sent_dir() / numbered_name(n), ec) || fs::exists(failed_dir() / numbered_name(n), ec);
}

bool Outbox::store(std::string_view eml, fs::path& stored, std::string& error) {
  fs::path temp;
  return stage(eml, temp, error) && store_staged(temp, stored, error);
}

bool Outbox::stage(std::string_view eml, fs::path& staged, std::string& error, bool flush) const {
  return ensure_folder(dir_, error) && write_temporary(dir_, eml, staged, error, flush);
}

// The names keep the order of `staged`, so the count returned applies to that list as well.
std::size_t stage_durable(const std::vector<fs::path>& staged, std::string& error) {
  std::vector<std::string> files;
  files.reserve(staged.size());
  for (const fs::path& f : staged) files.push_back(f.string());
  return make_durable(files, error);
}

// Gives a staged file its number by adding a second name to it; the content is neither copied nor
// rewritten.
bool Outbox::store_staged(const fs::path& temp, fs::path& stored, std::string& error, bool keep_staged,
                          bool flush_folder) {
  if (next_ == 0) next_ = next_number();
  // link() never replaces a file, so a name taken meanwhile by another run is skipped.
  for (unsigned n = next_;; ++n) {
    const fs::path target = dir_ / numbered_name(n);
    // link() notices a clash only in the outbox itself, so the subfolders are asked first. If 13
    // is next but 00000013.eml already lies in "sent", the message becomes 00000014.eml.
    if (number_taken(n)) continue;
    if (::link(temp.c_str(), target.c_str()) == 0) {
      if (!keep_staged) ::unlink(temp.c_str());
      stored = target;
      next_ = n + 1;
      // Set before the flush, so that a flush that fails leaves it standing and a later
      // flush_filed() tries again. `stored` is already set by then, even if the result is false.
      unflushed_ = true;
      return !flush_folder || flush_filed(error);
    }
    // EEXIST means the number was taken and the loop goes on to the next. Other errors would recur
    // with each number, so they end the search, and the hidden file goes even with `keep_staged`.
    if (errno != EEXIST) {
      error = trf("no se puede guardar el mensaje en {}: {}", dir_.string(), std::strerror(errno));
      ::unlink(temp.c_str());
      return false;
    }
  }
}

bool Outbox::flush_filed(std::string& error) {
  if (!unflushed_) return true;
  if (!folder_durable(dir_, error)) return false;
  unflushed_ = false;
  return true;
}

// Directory order is unspecified, hence the sort. The regular file test leaves out the subfolders.
std::vector<fs::path> Outbox::pending() const {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && is_message_name(it->path().filename().string())) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

bool Outbox::record_reason(const fs::path& eml, std::string_view reason, std::string& error) {
  return write_file_whole(reason_path(eml), std::string(reason) + "\n", error);
}

// After the rename the reason beside the old place is removed, since it explained why the message
// was still waiting. A reason already written beside the new place is not affected.
bool Outbox::move_into(const fs::path& eml, const fs::path& folder, std::string& error) {
  if (!ensure_folder(folder, error)) return false;
  const fs::path target = folder / eml.filename();
  if (::rename(eml.c_str(), target.c_str()) != 0) {
    error = trf("no se puede mover {} a {}: {}", eml.string(), folder.string(), std::strerror(errno));
    return false;
  }
  ::unlink(reason_path(eml).c_str());
  return true;
}

bool Outbox::move_to_sent(const fs::path& eml, std::string& error) { return move_into(eml, sent_dir(), error); }

// The reason is written before the message moves, so a message that arrives in "failed" has its
// explanation there already. That is why the folder is made here and not left to move_into.
bool Outbox::move_to_failed(const fs::path& eml, std::string_view reason, std::string& error) {
  if (!ensure_folder(failed_dir(), error)) return false;
  if (!write_file_whole(reason_path(failed_dir() / eml.filename()), std::string(reason) + "\n", error)) return false;
  return move_into(eml, failed_dir(), error);
}

}  // namespace pgw52
