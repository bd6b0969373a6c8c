/*
 * Stores pages as records laid end to end in one binary file: width, height, number of texts, then
 * each text field by field. A record is built in memory by Writer and read back by Reader, so
 * write_text and read_text must handle the same fields in the same order. Writing and reading
 * share one stream position, and at_end_ tells append whether it must seek first. The file lasts
 * as long as the object: the constructor empties it and the destructor removes it.
 */
#include "platform/report/page_store.hpp"

#include "platform/messages.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace pgw52 {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw std::runtime_error(trf("almacén de páginas \"{}\": {}", path, why));
}

struct Writer {
  std::string bytes;
  void num(int64_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void real(double v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void text(const std::string& s) {
    num(int64_t(s.size()));
    bytes += s;
  }
};

struct Reader {
  std::FILE* f;
  const std::string& path;
  void raw(void* p, std::size_t n) {
    if (std::fread(p, 1, n, f) != n) fail(path, tr("cortado"));
  }
  int64_t num() {
    int64_t v;
    raw(&v, sizeof v);
    return v;
  }
  double real() {
    double v;
    raw(&v, sizeof v);
    return v;
  }
  std::string text() {
    const int64_t n = num();
    // Checked before the string is allocated, so that a damaged length cannot ask for a huge
    // buffer; up to 1,048,576 bytes are accepted.
    if (n < 0 || n > (1 << 20)) fail(path, tr("dañado"));
    std::string s(std::size_t(n), '\0');
    raw(s.data(), s.size());
    return s;
  }
};

void write_text(Writer& w, const PlacedText& t) {
  w.text(t.text);
  for (Long v : {t.left, t.top, t.right, t.bottom, t.indent}) w.num(v);
  w.num(t.align == Align::right);
  w.text(t.font.face);
  w.real(t.font.size);
  w.num(t.font.weight);
  // One bit for each flag: italic and strikeout together give 1 + 4 = 5, which read_text splits
  // with the same masks.
  w.num(t.font.italic | (t.font.underline << 1) | (t.font.strikeout << 2));
  w.num(t.font.color);
}

PlacedText read_text(Reader& r) {
  PlacedText t;
  t.text = r.text();
  for (Long* v : {&t.left, &t.top, &t.right, &t.bottom, &t.indent}) *v = Long(r.num());
  t.align = r.num() ? Align::right : Align::left;
  t.font.face = r.text();
  t.font.size = r.real();
  t.font.weight = int(r.num());
  const int64_t flags = r.num();
  t.font.italic = flags & 1;
  t.font.underline = flags & 2;
  t.font.strikeout = flags & 4;
  t.font.color = Long(r.num());
  return t;
}

}  // namespace

PageStore::PageStore(std::string path) : path_(std::move(path)), buffer_(1 << 16) {
  file_ = std::fopen(path_.c_str(), "w+b");
  if (!file_) fail(path_, std::strerror(errno));
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());  // a page goes to the file in one write
}

// The stream is closed here, while buffer_ still exists: members are destroyed after this body has
// run.
PageStore::~PageStore() {
  if (file_) std::fclose(file_);
  std::remove(path_.c_str());
}

void PageStore::append(const Page& page) {
  Writer w;
  w.num(page.width);
  w.num(page.height);
  w.num(int64_t(page.texts.size()));
  for (const PlacedText& t : page.texts) write_text(w, t);
  // Pages are appended one after another: only a page read in between moves the position.
  if ((!at_end_ && std::fseek(file_, 0, SEEK_END) != 0) ||
      std::fwrite(w.bytes.data(), 1, w.bytes.size(), file_) != w.bytes.size() || std::fflush(file_) != 0)
    fail(path_, tr("no se puede escribir"));
  at_end_ = true;
  ++pages_;
}

void PageStore::for_each(const std::function<bool(std::size_t, const Page&)>& visit) const {
  // Cleared before the first seek, so that the next append returns to the end however this call is
  // left: after the last page, by an early stop or by an exception.
  at_end_ = false;
  if (std::fseek(file_, 0, SEEK_SET) != 0) fail(path_, tr("no se puede leer"));
  Reader r{file_, path_};
  for (std::size_t n = 1; n <= pages_; ++n) {
    Page page;
    page.width = Long(r.num());
    page.height = Long(r.num());
    const int64_t count = r.num();
    if (count < 0) fail(path_, tr("dañado"));
    for (int64_t i = 0; i < count; ++i) page.texts.push_back(read_text(r));
    if (!visit(n, page)) return;
  }
}

}  // namespace pgw52
