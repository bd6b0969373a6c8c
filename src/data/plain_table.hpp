// The application's own tables (the register and what it keeps beside it)
// as plain rows: texts in UTF-8, whole numbers, money in cents. One list of
// (NAME, TYPE) per table declares the row's members and the table's columns,
// from which its CREATE TABLE and its SELECT and INSERT column lists are made:
//   #define PGW52_COLUMNS_IDENT(C) C(IDENTIDAD, Text) C(USUARIO, Text)
//   PGW52_PLAIN_TABLE(IDENT, "IDENT", PGW52_COLUMNS_IDENT)
// yields struct IDENT_Row with IDENT_Row::table, and visit() hands every
// member to a function in the order of the columns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pgw52 {

// Text: a std::string in UTF-8; Integer: a std::int64_t (a count, a number,
// cents); Cents: a std::int64_t of cents kept in a column of decimal numbers
// of units (REAL, DOUBLE PRECISION), as the cheque register always kept its
// amounts: read back exactly to the cent from the number's decimal text.
enum class ColumnType { Text, Integer, Cents };

struct Column {
  std::string_view name;
  ColumnType type;
};

struct PlainTable {
  std::string_view name;
  std::span<const Column> columns;
};

// "A, B, C": the table's columns in their order.
inline std::string column_list(const PlainTable& t) {
  std::string s;
  for (const Column& c : t.columns) s += (s.empty() ? "" : ", ") + std::string(c.name);
  return s;
}

}  // namespace pgw52

#define PGW52_PLAIN_TYPE_Text std::string
#define PGW52_PLAIN_TYPE_Integer std::int64_t
#define PGW52_PLAIN_TYPE_Cents std::int64_t
#define PGW52_PLAIN_MEMBER_(NAME, TYPE) PGW52_PLAIN_TYPE_##TYPE NAME{};
#define PGW52_PLAIN_COLUMN_(NAME, TYPE) ::pgw52::Column{#NAME, ::pgw52::ColumnType::TYPE},
#define PGW52_PLAIN_VISIT_(NAME, TYPE) f(NAME);

// Declares struct LABEL_Row: its members, its table and its visit().
#define PGW52_PLAIN_TABLE(LABEL, TABLE, COLUMNS)                                       \
  inline constexpr ::pgw52::Column LABEL##_Columns[] = {COLUMNS(PGW52_PLAIN_COLUMN_)}; \
  struct LABEL##_Row {                                                                 \
    static constexpr ::pgw52::PlainTable table{TABLE, LABEL##_Columns};                \
    COLUMNS(PGW52_PLAIN_MEMBER_)                                                       \
    bool operator==(const LABEL##_Row&) const = default;                               \
    template <class F>                                                                 \
    void visit(F&& f) {                                                                \
      COLUMNS(PGW52_PLAIN_VISIT_)                                                      \
    }                                                                                  \
    template <class F>                                                                 \
    void visit(F&& f) const {                                                          \
      COLUMNS(PGW52_PLAIN_VISIT_)                                                      \
    }                                                                                  \
  };
