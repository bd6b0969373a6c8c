// The MIME library of the mail code (GMime): set up once per process, its
// objects owned by smart pointers, and address parsing that says what it
// refused.
#pragma once

#include <gmime/gmime.h>

#include <memory>
#include <string>
#include <vector>

namespace pgw52 {

// Sets the library up the first time it is called (g_mime_init); every piece
// of code that uses GMime calls it before anything else. The library stays set
// up until the process ends.
void mime_library_ready();

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

// Parser options that read addresses strictly by RFC 5322. The parser leaves
// out of a list every item it cannot read; each one is kept in `rejected`, so
// that no address goes missing without a word.
class AddressParsing {
 public:
  AddressParsing();
  ~AddressParsing();
  AddressParsing(const AddressParsing&) = delete;
  AddressParsing& operator=(const AddressParsing&) = delete;

  GMimeParserOptions* options() const { return options_; }
  const std::vector<std::string>& rejected() const { return rejected_; }

 private:
  static void on_warning(gint64 offset, GMimeParserWarning code, const gchar* item, gpointer self);

  GMimeParserOptions* options_;
  std::vector<std::string> rejected_;
};

}  // namespace pgw52
