// The data dictionary: one list of fields per record drives the record's
// buffer layout (the struct), its SQL table (one column per field, named
// without the prefix) and the binding of columns to buffer bytes.
//
// A record is declared once as an X-macro list of (NAME, TYPE, OFFSET):
//   #define PGW52_FIELDS_BCO(F) F(BANCO, CStr<5>, 0) F(DESCRIPCION, CStr<61>, 5)
//   PGW52_RECORD(BCO, "BCO", PGW52_FIELDS_BCO, 66)
// which yields the struct BCO_Record, its field table and compile-time checks
// that every field lies at its offset and that the record has its size.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "data/fields.hpp"

namespace pgw52 {

enum class Kind { String, CString, Byte, Short, Long, Int64, Real, Date, Time, Filler };

struct FieldDesc {
  const char* name;
  Kind kind;
  std::size_t offset;
  std::size_t size;
};

// clang-format off
template <class T> struct KindOf;
template <std::size_t N> struct KindOf<Str<N>> { static constexpr Kind value = Kind::String; };
template <std::size_t N> struct KindOf<CStr<N>> { static constexpr Kind value = Kind::CString; };
template <std::size_t N> struct KindOf<Filler<N>> { static constexpr Kind value = Kind::Filler; };
template <> struct KindOf<ByteF> { static constexpr Kind value = Kind::Byte; };
template <> struct KindOf<ShortF> { static constexpr Kind value = Kind::Short; };
template <> struct KindOf<LongF> { static constexpr Kind value = Kind::Long; };
template <> struct KindOf<Int64F> { static constexpr Kind value = Kind::Int64; };
template <> struct KindOf<RealF> { static constexpr Kind value = Kind::Real; };
template <> struct KindOf<DateF> { static constexpr Kind value = Kind::Date; };
template <> struct KindOf<TimeF> { static constexpr Kind value = Kind::Time; };
// clang-format on

// What the data module knows of one record: its file label, size and fields.
struct RecordDesc {
  std::string_view file;
  std::size_t size;
  std::span<const FieldDesc> fields;

  const FieldDesc* find(std::string_view column) const;  // name compared ignoring case
};

// Clears a record as the system does: strings blank, numbers 0, zero-terminated texts empty.
void clear_record(const RecordDesc& desc, void* buffer);

}  // namespace pgw52

#define PGW52_MEMBER_(NAME, TYPE, OFF) TYPE NAME;
#define PGW52_DESC_(NAME, TYPE, OFF) ::pgw52::FieldDesc{#NAME, ::pgw52::KindOf<TYPE>::value, OFF, sizeof(TYPE)},
#define PGW52_OFFSET_CHECK_(NAME, TYPE, OFF) \
  static_assert(offsetof(PGW52_REC_, NAME) == OFF, "field offset of the shared layout");

// Declares struct LABEL_Record, LABEL_Fields and LABEL_Desc, checked at compile time.
#define PGW52_RECORD(LABEL, FILE, FIELDS, SIZE)                                      \
  struct LABEL##_Record {                                                            \
    FIELDS(PGW52_MEMBER_)                                                            \
  };                                                                                 \
  static_assert(std::is_standard_layout_v<LABEL##_Record>);                          \
  static_assert(sizeof(LABEL##_Record) == SIZE, "record size of the shared layout"); \
  inline constexpr ::pgw52::FieldDesc LABEL##_Fields[] = {FIELDS(PGW52_DESC_)};      \
  inline constexpr ::pgw52::RecordDesc LABEL##_Desc{FILE, SIZE, LABEL##_Fields};     \
  namespace layout_check_##LABEL {                                                   \
    using PGW52_REC_ = LABEL##_Record;                                               \
    FIELDS(PGW52_OFFSET_CHECK_)                                                      \
  }
