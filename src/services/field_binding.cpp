/*
 * Moves one field at a time between a packed record buffer and the parameters or result columns of
 * a statement, picking the conversion from the field's kind. Text is Windows-1252 in the buffer
 * and UTF-8 in the statement, and dates travel as ISO text. Writing to the database goes through
 * bind_field and reading through read_column, both on the same small load, store and text helpers.
 * No state is kept between calls, so the caller must pass a buffer that reaches at least offset +
 * size of the field.
 */
#include "services/field_binding.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/cp1252.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

// Copied with memcpy because a packed field may lie at an offset that is not aligned for T. The
// copy takes sizeof(T) bytes, not f.size, so the kind must match T.
template <class T>
T load(const void* buffer, const FieldDesc& f) {
  T v;
  std::memcpy(&v, static_cast<const char*>(buffer) + f.offset, sizeof(T));
  return v;
}
template <class T>
void store(void* buffer, const FieldDesc& f, T v) {
  std::memcpy(static_cast<char*>(buffer) + f.offset, &v, sizeof(T));
}

std::string_view text_of(const void* buffer, const FieldDesc& f) {
  const char* p = static_cast<const char*>(buffer) + f.offset;
  // A CString reserves its last byte for the zero, so the search stops at size - 1 even when no
  // zero is found.
  if (f.kind == Kind::CString) return clip(std::string_view(p, ::strnlen(p, f.size - 1)));
  return clip(std::string_view(p, f.size));
}

// With size 5, "ABCDEFG" becomes "ABCDE" in a String and "ABCD" plus a zero in a CString, and
// `whole` gets all seven characters. "AB" is filled up with three blanks or three zeros.
void store_text(void* buffer, const FieldDesc& f, std::string_view s, std::string* whole) {
  char* p = static_cast<char*>(buffer) + f.offset;
  const std::size_t room = f.kind == Kind::CString ? f.size - 1 : f.size;
  const std::size_t n = std::min(room, s.size());
  if (n) std::memcpy(p, s.data(), n);
  std::memset(p + n, f.kind == Kind::CString ? 0 : ' ', f.size - n);
  if (whole && s.size() > room) whole->assign(s);
}

}  // namespace

std::string bound_text(const FieldDesc& f, const void* buffer) { return to_utf8(text_of(buffer, f)); }

std::string bound_text(const FieldDesc& f, std::string_view value) {
  // Passing through a temporary record applies the same cut and padding as a real store, so the
  // result equals what would later be bound from the buffer.
  std::string record(f.offset + f.size, '\0');
  store_text(record.data(), f, value, nullptr);
  return to_utf8(text_of(record.data(), f));
}

void bind_field(Statement& st, int index, const FieldDesc& f, const void* buffer) {
  switch (f.kind) {
    case Kind::String:
    case Kind::CString: {
      std::string scratch;
      st.bind_text(index, utf8_view(text_of(buffer, f), scratch));
      break;
    }
    case Kind::Byte: st.bind_int(index, load<Byte>(buffer, f)); break;
    case Kind::Short: st.bind_int(index, load<Short>(buffer, f)); break;
    case Kind::Long:
    case Kind::Time: st.bind_int(index, load<Long>(buffer, f)); break;
    case Kind::Int64: st.bind_int(index, load<Int64>(buffer, f)); break;
    case Kind::Real: st.bind_real(index, load<Real>(buffer, f)); break;
    case Kind::Date: st.bind_text(index, iso_date(load<Long>(buffer, f))); break;
    case Kind::Filler: break;
  }
}

bool read_column(const Statement& st, int c, const FieldDesc& f, void* buffer, std::string* whole) {
  if (f.kind == Kind::String || f.kind == Kind::CString) {
    const std::optional<std::string_view> t = st.column_view_or_null(c);
    if (!t)
      std::memset(static_cast<char*>(buffer) + f.offset, f.kind == Kind::String ? ' ' : 0, f.size);
    else if (ascii_prefix(*t) == t->size())  // plain ASCII reads the same in UTF-8 and Windows-1252
      store_text(buffer, f, *t, whole);
    else
      store_text(buffer, f, to_cp1252(*t), whole);
    return true;
  }
  // A date column holds text, so it is exempt from the number test: NULL or text that does not
  // parse stores 0 and still returns true.
  const bool text = f.kind == Kind::Date;
  if (st.column_null(c)) {
    std::memset(static_cast<char*>(buffer) + f.offset, 0, f.size);
    return text || f.kind == Kind::Filler;
  }
  const bool number = text || st.column_is_number(c);
  switch (f.kind) {
    case Kind::String:
    case Kind::CString: break;  // read above
    case Kind::Byte: store<Byte>(buffer, f, Byte(st.column_int(c))); break;
    case Kind::Short: store<Short>(buffer, f, Short(st.column_int(c))); break;
    case Kind::Long:
    case Kind::Time: store<Long>(buffer, f, Long(st.column_int(c))); break;
    case Kind::Int64: store<Int64>(buffer, f, st.column_int(c)); break;
    case Kind::Real: {
      const Real v = st.column_real(c);
      store<Real>(buffer, f, v);
      // The value is stored even when this returns false, so a caller that ignores the result may
      // keep a NaN or an infinity.
      return number && std::isfinite(v);
    }
    case Kind::Date: {
      Long n = 0;
      if (!parse_iso_date(st.column_text(c), n)) n = 0;
      store<Long>(buffer, f, n);
      break;
    }
    case Kind::Filler: break;
  }
  return number;
}

std::string column_definition(const FieldDesc& f, Backend backend) {
  switch (f.kind) {
    case Kind::String:
    case Kind::CString:
    case Kind::Date: return column_definition(ColumnType::Text, backend);
    case Kind::Byte:
    case Kind::Short:
    case Kind::Long:
    case Kind::Int64:
    case Kind::Time: return column_definition(ColumnType::Integer, backend);
    case Kind::Real: return column_definition(ColumnType::Cents, backend);  // the same column of numbers
    case Kind::Filler: break;
  }
  return {};
}

}  // namespace pgw52
