// The outbox folder: one .eml file per notice, named by sequence number so that
// the names sort in sending order ("00000001.eml", ...). Beside a message that
// could not be sent lies its reason, NAME.eml.err. Delivered messages move to
// the subfolder "sent", refused ones (with their reason) to "failed".
// Every file appears whole: it is written under a hidden temporary name first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_links.hpp"

namespace pgw52 {

class Outbox {
 public:
  explicit Outbox(std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path sent_dir() const { return dir_ / "sent"; }
  std::filesystem::path failed_dir() const { return dir_ / "failed"; }

  // Stores a message under the next free sequence number. The folders are
  // read for it once; later messages of this outbox take the numbers after.
  bool store(std::string_view eml, std::filesystem::path& stored, std::string& error);
  // store() in two steps: the message written to a hidden file of the outbox
  // and flushed to disk, which may be done on any thread for several messages
  // at once; then given its number, in the order the messages are to keep.
  // Without `flush` the message is not flushed: its caller brings a batch of
  // staged messages to the disk in one pass (stage_durable).
  bool stage(std::string_view eml, std::filesystem::path& staged, std::string& error, bool flush = true) const;
  // With `keep_staged` the hidden name stays a second name of the stored
  // message, for its user to remove once it knows where the message went.
  // Without `flush_folder` the new name reaches the disk with the next
  // flush_filed(), so that a batch of messages costs one flush of the folder.
  bool store_staged(const std::filesystem::path& temp, std::filesystem::path& stored, std::string& error,
                    bool keep_staged = false, bool flush_folder = true);
  // The names given since the last flush on disk.
  bool flush_filed(std::string& error);

  // The messages waiting to be sent, in name order.
  std::vector<std::filesystem::path> pending() const;

  // Records why the message is still waiting (replaces an earlier reason).
  bool record_reason(const std::filesystem::path& eml, std::string_view reason, std::string& error);
  bool move_to_sent(const std::filesystem::path& eml, std::string& error);
  bool move_to_failed(const std::filesystem::path& eml, std::string_view reason, std::string& error);

 private:
  unsigned next_number() const;
  bool number_taken(unsigned n) const;
  bool move_into(const std::filesystem::path& eml, const std::filesystem::path& folder, std::string& error);

  std::filesystem::path dir_;
  unsigned next_ = 0;       // the number the next message tries first; 0 = the folders not read yet
  bool unflushed_ = false;  // a message was given its name since the folder was last flushed
};

// Staged messages written without their flush, brought to the disk together:
// how many of them are there (all, or those before the first that is not,
// which `error` names).
std::size_t stage_durable(const std::vector<std::filesystem::path>& staged, std::string& error);

// The hidden files of unfinished messages and reasons (".tmp-*") in the
// outbox and its subfolders; for a sole FolderClaim of the outbox they are a
// killed user's.
std::vector<std::filesystem::path> outbox_leftovers(const std::filesystem::path& dir);

// The reason file that belongs to a message: NAME.eml.err.
std::filesystem::path reason_path(const std::filesystem::path& eml);

// Writes a whole file: a hidden temporary file in the same folder, flushed to
// disk, then renamed into place (replacing `target`).
bool write_file_whole(const std::filesystem::path& target, std::string_view content, std::string& error);

}  // namespace pgw52
