/*
 * Walks the file front to back: placeable header, metafile header, then the records, each found by
 * the word count of the one before. Drawing state builds up in State as records go by, and a text
 * record copies the state of that moment into the page. The first defect throws, so no partly read
 * page is returned.
 */
#include "support/wmf_reader.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace pgw52::test {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// Numbers are little-endian, low byte and low word first. b is a reference, so the data must
// outlive this object.
struct Bytes {
  const std::vector<unsigned char>& b;
  std::string path;
  void need(std::size_t at, std::size_t n) const {
    if (at + n > b.size()) throw std::runtime_error(path + ": record runs past the end of the file");
  }
  unsigned u16(std::size_t at) const {
    need(at, 2);
    return unsigned(b[at]) | unsigned(b[at + 1]) << 8;
  }
  // Narrowing to 16 bits brings back the sign: 0xFFF4 reads as 65524 and becomes -12.
  int s16(std::size_t at) const { return int(int16_t(uint16_t(u16(at)))); }
  uint32_t u32(std::size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
};

void fail(const std::string& path, const std::string& why) { throw std::runtime_error(path + ": " + why); }

std::size_t read_placeable(const Bytes& f, WmfPage& page) {
  if (f.u32(0) != kPlaceableKey) fail(f.path, "no placeable header");
  unsigned sum = 0;
  // The checksum is the XOR of the ten words before it, bytes 0 to 19.
  for (std::size_t i = 0; i < 10; ++i) sum ^= f.u16(i * 2);
  if (sum != f.u16(20)) fail(f.path, "placeable header checksum is wrong");
  page.left = f.s16(6);
  page.top = f.s16(8);
  page.right = f.s16(10);
  page.bottom = f.s16(12);
  page.units_per_inch = int(f.u16(14));
  return 22;
}

struct Header {
  uint32_t size_words = 0;
  uint32_t max_record = 0;
};

Header read_header(const Bytes& f, std::size_t at, WmfPage& page) {
  if (f.u16(at) != 1 || f.u16(at + 2) != 9) fail(f.path, "metafile header is not a disk metafile header");
  if (f.u16(at + 4) != 0x0300 && f.u16(at + 4) != 0x0100) fail(f.path, "unknown metafile version");
  Header h;
  h.size_words = f.u32(at + 6);
  page.objects = int(f.u16(at + 10));
  h.max_record = f.u32(at + 12);
  // The size counts 16-bit words from the metafile header on, without the 22 placeable bytes: a
  // 222-byte file must say 100.
  if (std::size_t(h.size_words) * 2 + at != f.b.size())
    fail(f.path, "file size in the metafile header (" + std::to_string(h.size_words) + " words) does not match");
  return h;
}

// An empty slot is a free object number. The font is held as a copy, so it stays in force after
// its object is deleted.
struct State {
  std::vector<std::optional<WmfFont>> objects;
  std::optional<WmfFont> font;
  unsigned align = 0;
  uint32_t color = 0;
};

WmfFont read_font(const Bytes& f, std::size_t p, std::size_t end) {
  WmfFont font;
  font.height = f.s16(p);
  font.weight = f.s16(p + 8);
  // The flag bytes are indexed directly, so their range is checked first.
  f.need(p + 10, 8);
  font.italic = f.b[p + 10];
  font.underline = f.b[p + 11];
  font.strikeout = f.b[p + 12];
  font.charset = f.b[p + 13];
  // The face name ends at a zero byte or, without one, at the end of the record.
  for (std::size_t i = p + 18; i < end && f.b[i] != 0; ++i) font.face += char(f.b[i]);
  return font;
}

// Creation records carry no object number: a new object takes the lowest free slot. With 0, 1 and
// 2 in use and 1 deleted, the next one becomes 1. Objects that are not fonts need a placeholder,
// or the numbers of later fonts would shift.
void create_object(State& s, const std::optional<WmfFont>& object) {
  auto slot = std::find(s.objects.begin(), s.objects.end(), std::nullopt);
  if (slot == s.objects.end()) slot = s.objects.insert(slot, std::nullopt);
  *slot = object ? object : std::optional<WmfFont>(WmfFont{"(not a font)"});
}

WmfText read_text(const Bytes& f, std::size_t p, std::size_t end, const State& s) {
  WmfText t;
  t.y = f.s16(p);
  t.x = f.s16(p + 2);
  const unsigned count = f.u16(p + 4);
  const unsigned opts = f.u16(p + 6);
  std::size_t q = p + 8;
  // Either bit means four rectangle words come before the text, but 0x0004 alone sets clipped.
  // With options 2 the text starts at p + 16 and clipped stays false.
  if (opts & 0x0006) {
    t.clipped = opts & 0x0004;
    t.clip_left = f.s16(q);
    t.clip_top = f.s16(q + 2);
    t.clip_right = f.s16(q + 4);
    t.clip_bottom = f.s16(q + 6);
    q += 8;
  }
  if (q + count > end) throw std::runtime_error(f.path + ": text runs past its record");
  t.text.assign(f.b.begin() + long(q), f.b.begin() + long(q + count));
  if (!s.font) throw std::runtime_error(f.path + ": text \"" + t.text + "\" drawn with no font selected");
  t.font = *s.font;
  t.align = s.align;
  t.color = s.color;
  return t;
}

// Reads one record at p; returns false at the end record.
bool read_record(const Bytes& f, std::size_t p, std::size_t end, State& s, WmfPage& page) {
  const unsigned function = f.u16(p + 4);
  const std::size_t a = p + 6;  // first parameter
  switch (function) {
    case 0x0000: return false;
    case 0x0103: page.map_mode = f.s16(a); break;
    case 0x020C:
      page.window_height = f.s16(a);
      page.window_width = f.s16(a + 2);
      break;
    case 0x02FB: create_object(s, read_font(f, a, end)); break;
    case 0x02FA:
    case 0x02FC:
    case 0x0142:
    case 0x01F9:
    case 0x06FF: create_object(s, std::nullopt); break;
    case 0x012D: {
      const unsigned i = f.u16(a);
      if (i >= s.objects.size() || !s.objects[i])
        fail(f.path, "selects object " + std::to_string(i) + ", which does not exist");
      // Selecting an object of another kind leaves the current font in force.
      if (s.objects[i]->face != "(not a font)") s.font = s.objects[i];
      break;
    }
    case 0x01F0: {
      const unsigned i = f.u16(a);
      if (i >= s.objects.size() || !s.objects[i])
        fail(f.path, "deletes object " + std::to_string(i) + ", which does not exist");
      s.objects[i].reset();
      break;
    }
    case 0x012E: s.align = f.u16(a); break;
    case 0x0209: s.color = f.u32(a); break;
    case 0x0A32: page.texts.push_back(read_text(f, a, end, s)); break;
    default: break;
  }
  return true;
}

}  // namespace

WmfPage read_wmf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be opened");
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Bytes f{data, path};
  WmfPage page;
  std::size_t p = read_placeable(f, page);
  const Header h = read_header(f, p, page);
  p += 18;
  State s;
  bool ended = false;
  while (p < data.size()) {
    const uint32_t words = f.u32(p);
    // Size and function alone take three words, and a size of zero would keep the loop on the same
    // record for ever.
    if (words < 3 || p + std::size_t(words) * 2 > data.size()) fail(path, "record with a bad size");
    if (words > h.max_record) fail(path, "record larger than the header's largest record");
    ended = !read_record(f, p, p + std::size_t(words) * 2, s, page);
    p += std::size_t(words) * 2;
    if (ended) break;
  }
  // The end record must close the file: p then stands just behind it, and bytes left over are a
  // defect.
  if (!ended || p != data.size()) fail(path, "no end record at the end of the file");
  // Slots are reused but never removed, so the list's size is the most objects alive at once.
  if (int(s.objects.size()) > page.objects) fail(path, "uses more objects than its header declares");
  return page;
}

}  // namespace pgw52::test
