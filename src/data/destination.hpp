// The destination of a run's output, read once from the word the user chose
// (KVT:DESTINO). "Disco" is the word exactly, case included; "Impresora",
// "Archivo", "MetaFile" and "Email" are recognised in any case; trailing
// blanks never count; any other word sends the pages to the printer through
// the preview.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pgw52 {

enum class DestinationKind {
  Printer,   // the preview, then the current printer
  Disk,      // the printer of KVT:GENPRINT printing into the file KVT:TMPFILE
  File,      // the run's empty ".kvt" file
  Metafile,  // numbered page copies and their page list
  Email,     // the page copies, then a payment notice to every paid supplier
};

class Destination {
 public:
  Destination() = default;
  static Destination parse(std::string_view word);

  DestinationKind kind() const { return kind_; }
  // The word as chosen, without trailing blanks.
  const std::string& word() const { return word_; }
  // One of the words of the device choice (a misspelt word is not).
  bool known() const { return known_; }

  // The pages are printed into a file by the printer of KVT:GENPRINT.
  bool prints_to_file() const { return kind_ == DestinationKind::Disk; }
  // The run keeps a numbered copy of every page and a list of them.
  bool keeps_page_copies() const { return kind_ == DestinationKind::Metafile || kind_ == DestinationKind::Email; }
  // Every paid supplier gets a payment notice with its page attached.
  bool sends_notices() const { return kind_ == DestinationKind::Email; }

  bool operator==(const Destination&) const = default;

 private:
  DestinationKind kind_ = DestinationKind::Printer;
  std::string word_;
  bool known_ = false;
};

// The words of the device choice, in the order they are offered.
const std::vector<std::string>& destination_words();

}  // namespace pgw52
