#include "platform/report/wmf_page_writer.hpp"

#include "platform/atomic_file.hpp"
#include "platform/messages.hpp"
#include "platform/textfile.hpp"

#include <uwmf.h>


#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace pgw52 {
namespace {

constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kSizeFieldOffset = kPlaceableSize + 6;  // META_HEADER's file size, in words

// libUEMF counts objects in one process-wide table: one page at a time.
std::mutex& wmf_mutex() {
  static std::mutex m;
  return m;
}

[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw std::runtime_error(trf("no se puede escribir el archivo de página \"{}\": {}", path, why));
}

struct Track {
  WMFTRACK* wt = nullptr;
  WMFHANDLES* handles = nullptr;
  std::string path;
  ~Track() {
    if (handles) wmf_htable_free(&handles);
    if (wt && wt->fp) std::fclose(wt->fp);  // a page given up before wmf_finish closed it
    if (wt) {
      wt->fp = nullptr;
      wmf_free(&wt);
    }
  }
  void add(char* record) {
    if (!record || wmf_append(reinterpret_cast<U_METARECORD*>(record), wt, 1) != 0)
      fail(path, tr("no se pudo armar un registro"));
  }
};

U_COLORREF colorref(Long bgr) {
  const auto c = static_cast<uint32_t>(bgr);
  return U_COLORREF{uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF), 0};
}

U_POINT16 point(Long x, Long y) { return U_POINT16{int16_t(x), int16_t(y)}; }

// libUEMF 0.2.8 stores the clip rectangle of a text as bottom, right, top,
// left; handing it over in that order gives the left, top, right, bottom that
// readers expect.
U_RECT16 clip_rect_for_libuemf(const PlacedText& t) {
  U_RECT16 r;
  r.left = int16_t(t.bottom);
  r.top = int16_t(t.right);
  r.right = int16_t(t.top);
  r.bottom = int16_t(t.left);
  return r;
}

bool same_font(const FontSpec& a, const FontSpec& b) {
  return a.face == b.face && a.size == b.size && a.weight == b.weight && a.italic == b.italic &&
         a.underline == b.underline && a.strikeout == b.strikeout;
}

uint32_t create_font(Track& t, const FontSpec& f) {
  const auto height = int16_t(-std::lround(f.size * 1000.0 / 72.0));  // character height
  U_FONT* font = U_FONT_set(height, 0, 0, 0, int16_t(f.weight), f.italic, f.underline, f.strikeout, U_ANSI_CHARSET,
                            U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                            U_DEFAULT_PITCH | U_FF_DONTCARE, const_cast<char*>(f.face.c_str()));
  if (!font) fail(t.path, tr("registro de letra"));
  uint32_t handle = 0;
  char* rec = wcreatefontindirect_set(&handle, t.handles, font);
  std::free(font);
  t.add(rec);
  return handle;
}

void write_records(Track& t, const Page& page) {
  t.add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  t.add(U_WMRSETWINDOWORG_set(point(0, 0)));
  t.add(U_WMRSETWINDOWEXT_set(point(page.width, page.height)));
  t.add(U_WMRSETBKMODE_set(U_TRANSPARENT));
  struct Font {
    FontSpec font;
    uint32_t handle;
  };
  std::vector<Font> fonts;
  std::size_t selected = SIZE_MAX;
  Long color = -1;
  uint16_t align = 0xFFFF;
  for (const PlacedText& text : page.texts) {
    std::size_t i = 0;
    while (i < fonts.size() && !same_font(fonts[i].font, text.font)) ++i;
    if (i == fonts.size()) fonts.push_back({text.font, create_font(t, text.font)});
    if (i != selected) t.add(wselectobject_set(fonts[i].handle, t.handles));
    selected = i;
    if (text.font.color != color) t.add(U_WMRSETTEXTCOLOR_set(colorref(text.font.color)));
    color = text.font.color;
    const uint16_t a = U_TA_TOP | (text.align == Align::right ? U_TA_RIGHT : U_TA_LEFT);
    if (a != align) t.add(U_WMRSETTEXTALIGN_set(a));
    align = a;
    t.add(U_WMREXTTEXTOUT_set(point(text.anchor_x(), text.top), int16_t(text.text.size()), U_ETO_CLIPPED,
                              text.text.c_str(), nullptr, clip_rect_for_libuemf(text)));
  }
  for (Font& f : fonts) t.add(wdeleteobject_set(&f.handle, t.handles));
  t.add(U_WMREOF_set());  // libUEMF leaves the end record to its caller
}

// wmf_finish counts the placeable header in META_HEADER's file size, which
// covers the metafile after that header only.
void fix_file_size(char* bytes, std::size_t size) {
  const uint32_t words = uint32_t((size - kPlaceableSize) / 2);
  const uint16_t w[2] = {uint16_t(words & 0xFFFF), uint16_t(words >> 16)};
  std::memcpy(bytes + kSizeFieldOffset, w, sizeof w);
}

// A stream that takes bytes and keeps none.
std::FILE* discarding_stream() {
  cookie_io_functions_t io{};
  io.write = [](void*, const char*, std::size_t size) -> ssize_t { return ssize_t(size); };
  return ::fopencookie(nullptr, "w", io);
}

// The metafile's track as wmf_start makes it, with a stream that keeps
// nothing instead of a file: the bytes are taken from its buffer.
void start_in_memory(Track& t) {
  constexpr std::size_t kRoom = 1 << 16;
  t.wt = static_cast<WMFTRACK*>(std::calloc(1, sizeof(WMFTRACK)));
  if (!t.wt) fail(t.path, tr("sin memoria"));
  t.wt->buf = static_cast<char*>(std::malloc(kRoom));
  t.wt->fp = discarding_stream();
  if (!t.wt->buf || !t.wt->fp) fail(t.path, tr("sin memoria"));
  t.wt->allocated = kRoom;
  t.wt->chunk = kRoom;
}

// The page's bytes, complete: the metafile built in libUEMF's buffer, its
// header finished there and its size corrected.
std::string page_bytes(const Page& page, const std::string& path) {
  std::lock_guard lock(wmf_mutex());
  wmf_highwater(U_HIGHWATER_CLEAR);
  Track t;
  t.path = path;
  start_in_memory(t);
  if (wmf_htable_create(32, 32, &t.handles) != 0) fail(path, tr("sin memoria"));
  U_PAIRF* inches = U_PAIRF_set(float(page.width) / 1000.0f, float(page.height) / 1000.0f);
  char* header = U_WMRHEADER_set(inches, 1000);
  std::free(inches);
  if (!header || wmf_header_append(reinterpret_cast<U_METARECORD*>(header), t.wt, 1) != 0) fail(path, tr("encabezado"));
  write_records(t, page);
  // wmf_finish completes the header in its buffer and closes the stream.
  const int finished = wmf_finish(t.wt);
  t.wt->fp = nullptr;
  if (finished != 0) fail(path, tr("no se pudo completar el metarchivo"));
  fix_file_size(t.wt->buf, t.wt->used);
  return std::string(t.wt->buf, t.wt->used);
}

}  // namespace

void write_wmf_page(const Page& page, const std::string& path) {
  if (page.width <= 0 || page.height <= 0 || page.width > 32767 || page.height > 32767)
    fail(path, tr("tamaño de página fuera de rango"));
  const std::string bytes = page_bytes(page, path);
  // The page is named once it is complete: no name ever shows a
  // half-written page. Pages reach the disk together, in the run's one pass.
  WholeFileStep step{};
  const int e = write_whole_file(path, bytes, {.temporary = path + ".part", .flush = false}, &step);
  if (e == 0) return;
  if (step == WholeFileStep::Create)
    fail(path, trf("no se puede crear un archivo en {}: {}", folder_of(path), std::strerror(e)));
  fail(path, std::strerror(e));
}

}  // namespace pgw52
