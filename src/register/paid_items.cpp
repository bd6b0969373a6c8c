/*
 * Turns the text of a bank's paid-items file into PaidItem records, guided by a PaidItemsLayout.
 * read_paid_items_file loads the bytes and hands them to read_paid_items, which brings them to
 * UTF-8, has split cut them into records, finds where each column stands and then reads the cells.
 * The first line that does not read stops the work, with its number in the error. A layout has to
 * pass paid_layout_problem beforehand, because the reader relies on positions, starts and header
 * lines that it does not test again.
 */
#include "register/paid_items.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

#include "data/cp1252.hpp"
#include "platform/messages.hpp"
#include "register/cheque_listing.hpp"
#include "register/positive_pay.hpp"

namespace pgw52 {
namespace {

// The lookups in both directions and the list of names come from this table, so a new PaidField
// needs its row here; without one, paid_field_name gives an empty text.
constexpr std::array<std::pair<PaidField, std::string_view>, 5> kFieldNames = {{
    {PaidField::ChequeNumber, "cheque_number"},
    {PaidField::PaidDate, "paid_date"},
    {PaidField::Amount, "amount"},
    {PaidField::Payee, "payee"},
    {PaidField::Reference, "reference"},
}};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An empty text is refused, so a missing number does not pass for zero; signs and thousands
// separators fail too.
bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// Adds the digits to `value`; false when the number does not fit.
bool accumulate(std::string_view s, Int64& value) {
  for (char ch : s) {
    // Tested before the multiplication, since signed overflow is undefined. With a 64-bit maximum
    // of 9223372036854775807, the value 922337203685477580 can still take a 7 but not an 8.
    if (value > (std::numeric_limits<Int64>::max() - (ch - '0')) / 10) return false;
    value = value * 10 + (ch - '0');
  }
  return true;
}

// A record of the file: its fields (delimited) or its text (fixed), and the
// line it starts on.
struct Record {
  std::vector<std::string> fields;
  std::string text;
  long line = 0;
};

// Splits the text into records. A delimited record may hold line breaks
// inside quotes. False with `error` and `line` when a quoted field does not end.
bool split(const PaidItemsLayout& layout, std::string_view text, std::vector<Record>& out, long& line,
           std::string& error) {
  line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    Record r;
    r.line = line;
    std::string field;
    bool quoted_field = false;
    while (i < text.size()) {
      const char ch = text[i];
      // A quote mark opens a quoted field just at the field's very start; in ab"c it is kept as
      // plain text.
      if (!layout.fixed && layout.quote && ch == layout.quote && field.empty() && !quoted_field) {
        // A quoted field, to its closing quote; doubled quotes stand for one.
        quoted_field = true;
        ++i;
        for (;;) {
          if (i == text.size()) {
            error = tr("un campo entre comillas no se cierra");
            line = r.line;
            return false;
          }
          if (text[i] == layout.quote) {
            if (i + 1 < text.size() && text[i + 1] == layout.quote) {
              field += layout.quote;
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // A line feed inside quotes stays in the field and is still counted, so that errors in
          // later records name the right line.
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
        continue;
      }
      // Of a CR LF pair the CR is skipped and the LF ends the record, so the pair counts as one
      // line; a CR alone ends a record as well.
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (ch == '\n' || ch == '\r') {
        ++i;
        ++line;
        break;
      }
      if (!layout.fixed && ch == layout.delimiter) {
        r.fields.push_back(std::move(field));
        field.clear();
        quoted_field = false;
        ++i;
        continue;
      }
      // After a closing quote a delimiter, a line break or the end of the text must follow; even a
      // blank before the delimiter is refused.
      if (quoted_field) {
        error = trf("hay texto después de las comillas de cierre del campo {}", r.fields.size() + 1);
        line = r.line;
        return false;
      }
      field += ch;
      ++i;
    }
    // An empty line makes no record, yet a line holding just "" does. Header and trailer lines are
    // therefore counted among the lines that are not empty.
    const bool blank = r.fields.empty() && field.empty() && !quoted_field;
    // The last field has no delimiter after it, so it is added here: a,b, gives three fields, the
    // third empty. In a fixed layout the whole line arrives as this one field and moves on to
    // `text`.
    r.fields.push_back(field);
    if (layout.fixed) r.text = std::move(r.fields.back());
    if (!blank) out.push_back(std::move(r));
  }
  return true;
}

// The characters [start, start + width) of a UTF-8 text, counted from 1; false when the line is shorter.
bool characters(const std::string& text, std::size_t start, std::size_t width, std::string& out) {
  std::size_t seen = 0, from = std::string::npos, i = 0;
  for (; i <= text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character. The end of the text counts as a boundary
    // too, so a column may end with the last character. For añob with start 2 and width 2, `from`
    // is byte 1 and the cut falls at byte 4, giving ño.
    const bool boundary = i == text.size() || (text[i] & 0xC0) != 0x80;
    if (!boundary) continue;
    if (seen == start - 1) from = i;
    if (seen == start - 1 + width) {
      out = text.substr(from, i - from);
      return true;
    }
    ++seen;
  }
  return false;
}

}  // namespace

std::optional<PaidField> paid_field(std::string_view name) {
  for (const auto& [f, n] : kFieldNames)
    if (n == name) return f;
  return std::nullopt;
}

std::string_view paid_field_name(PaidField f) {
  for (const auto& [each, n] : kFieldNames)
    if (each == f) return n;
  return {};
}

std::vector<std::string_view> paid_field_names() {
  std::vector<std::string_view> out;
  for (const auto& [f, n] : kFieldNames) out.push_back(n);
  return out;
}

PaidItemsLayout default_paid_items_layout() {
  PaidItemsLayout layout;
  for (PaidField f : {PaidField::ChequeNumber, PaidField::PaidDate, PaidField::Amount})
    layout.columns.push_back({f, std::string(paid_field_name(f))});
  return layout;
}

// Checks what read_paid_items takes for granted and returns the first problem met. The texts have
// no subject, as in "no tiene la columna amount", so the caller has to supply it.
std::string paid_layout_problem(const PaidItemsLayout& layout) {
  for (PaidField needed : {PaidField::ChequeNumber, PaidField::PaidDate, PaidField::Amount}) {
    bool found = false;
    for (const PaidColumn& c : layout.columns) found = found || c.field == needed;
    if (!found) return trf("no tiene la columna {}", paid_field_name(needed));
  }
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const PaidColumn& c = layout.columns[i];
    const std::string which = trf("la columna {} ({})", i + 1, paid_field_name(c.field));
    for (std::size_t j = 0; j < i; ++j)
      if (layout.columns[j].field == c.field) return trf("tiene dos veces {}", which);
    if (layout.fixed && (c.start == 0 || c.width == 0))
      return trf("es de ancho fijo y necesita el start y el width de {}", which);
    if (!layout.fixed && !layout.column_names && c.position == 0)
      return trf("no tiene nombres de columnas y necesita la position de {}", which);
    if (!layout.fixed && layout.column_names && c.name.empty()) return trf("necesita el nombre de {}", which);
  }
  // The names are taken from the first record, which must then be passed over as a header or it
  // would be read as an item.
  if (!layout.fixed && layout.column_names && layout.header_lines == 0)
    return tr("toma los nombres de las columnas de la primera línea y necesita header_lines de 1 o más");
  // split looks for a quote before it looks for the delimiter, so with one character for both, an
  // empty field would open a quoted one.
  if (!layout.fixed && layout.quote && layout.quote == layout.delimiter)
    return tr("tiene el mismo carácter como separador y como comillas");
  // parse_date relies on this test: it expects a known letter or a second % after each %.
  return date_format_problem(layout.date_format);
}

bool read_paid_items_file(const PaidItemsLayout& layout, const std::string& path, std::vector<PaidItem>& items,
                          std::string& error) {
  // Binary mode lets the line breaks reach split as they stand in the file.
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    error = trf("no se puede leer {}: {}", path, std::strerror(errno));
    return false;
  }
  return read_paid_items(layout, text, path, items, error);
}

// Works on digits and not through floating point, so no cent is lost to rounding. With "." as the
// point, 1500 gives 150000 and 1500.5 gives 150050, while "1500.", ".50" and "1,500.00" are
// refused. `cents` may hold a partial result when this returns false.
bool parse_cents(std::string_view text, std::string_view point, Int64& cents) {
  cents = 0;
  std::string_view units = text, fraction;
  if (!point.empty()) {
    if (const std::size_t at = text.find(point); at != std::string_view::npos) {
      units = text.substr(0, at);
      fraction = text.substr(at + point.size());
      if (fraction.empty() || fraction.size() > 2 || !digits(fraction)) return false;
    }
  }
  if (!digits(units) || !accumulate(units, cents)) return false;
  if (point.empty()) return true;
  const Int64 hundredths =
      fraction.empty() ? 0 : (fraction[0] - '0') * 10 + (fraction.size() > 1 ? fraction[1] - '0' : 0);
  // Units that fit by themselves may overflow once multiplied by 100, hence this second test.
  if (cents > (std::numeric_limits<Int64>::max() - hundredths) / 100) return false;
  cents = cents * 100 + hundredths;
  return true;
}

// Walks `text` in step with `format`: %Y takes four digits, the other fields two, and a literal
// character must match itself. With %d/%m/%Y, 07/03/2024 reads, but 7/3/2024 fails at its first
// field because the widths are exact. `day` is set on success alone.
bool parse_date(std::string_view text, std::string_view format, Long& day) {
  // A part that the format does not name keeps its -1 and fails the range test below.
  int year = -1, month = -1, dom = -1;
  std::size_t at = 0;
  auto number = [&](std::size_t width, int& out) {
    if (at + width > text.size() || !digits(text.substr(at, width))) return false;
    out = 0;
    for (std::size_t k = 0; k < width; ++k) out = out * 10 + (text[at + k] - '0');
    at += width;
    return true;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] != '%') {
      const char field = format[++i];
      bool ok = false;
      if (field == 'Y') ok = number(4, year);
      // Two-digit years fall in 2000 to 2099; the comma expression adds the century once the
      // digits are read and leaves `ok` true.
      if (field == 'y') ok = number(2, year) && (year += 2000, true);
      if (field == 'm') ok = number(2, month);
      if (field == 'd') ok = number(2, dom);
      if (!ok) return false;
      continue;
    }
    if (format[i] == '%') ++i;  // "%%" is one "%"
    if (at >= text.size() || text[at] != format[i]) return false;
    ++at;
  }
  if (at != text.size() || year < 1801 || month < 1 || month > 12 || dom < 1) return false;
  // A day past the end of its month can pass the range test, so the day number is turned back into
  // a date and compared; 2023-02-30 cannot come back as itself.
  const Long n = day_number(year, month, dom);
  const Ymd back = calendar_date(n);
  if (back.year != year || back.month != month || back.day != dom) return false;
  day = n;
  return true;
}

bool read_paid_items(const PaidItemsLayout& layout, std::string_view text, const std::string& file,
                     std::vector<PaidItem>& items, std::string& error) {
  items.clear();
  auto wrong = [&](long line, const std::string& why) {
    error = file + ":" + std::to_string(line) + ": " + why;
    return false;
  };
  // Declared out here because `text` becomes a view of it and is used until the records are split.
  std::string converted;
  if (layout.windows_1252) {
    converted = to_utf8(text);
    text = converted;
  } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    // A byte order mark left in place would become part of the first column name and keep it from
    // matching.
    text.remove_prefix(3);
  }
  std::vector<Record> records;
  long line = 0;
  std::string why;
  if (!split(layout, text, records, line, why)) return wrong(line, why);
  // Guards the front record used for the column names. With one header line an empty file is
  // refused here, while a file with just its line of names succeeds and gives no items.
  if (records.size() < layout.header_lines + layout.trailer_lines)
    return wrong(records.empty() ? 1 : records.back().line,
                 trf("el archivo tiene {} líneas y el formato pasa por alto {} de encabezado y {} de cierre",
                     records.size(), layout.header_lines, layout.trailer_lines));

  // Where each column stands in a delimited record.
  std::vector<std::size_t> place(layout.columns.size(), 0);
  std::size_t fields_per_line = 0;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const PaidColumn& c = layout.columns[i];
    if (layout.fixed) continue;
    if (!layout.column_names) {
      place[i] = c.position - 1;
      // For columns at positions 1, 3 and 6 this ends at 6: a line then needs at least six fields
      // and may have more.
      fields_per_line = std::max(fields_per_line, c.position);
      continue;
    }
    const std::vector<std::string>& names = records.front().fields;
    std::size_t k = 0;
    while (k < names.size() && std::string(trimmed(names[k])) != c.name) ++k;
    if (k == names.size()) return wrong(records.front().line, trf("falta la columna {}", c.name));
    place[i] = k;
    fields_per_line = names.size();
  }

  // Adding to r avoids a subtraction between unsigned sizes. With 10 records, one header and one
  // trailer, r runs from 1 to 8.
  for (std::size_t r = layout.header_lines; r + layout.trailer_lines < records.size(); ++r) {
    const Record& rec = records[r];
    // With column names the count must agree exactly, as an unquoted delimiter inside a payee
    // would otherwise shift the later cells into the wrong columns.
    if (!layout.fixed && layout.column_names && rec.fields.size() != fields_per_line)
      return wrong(rec.line, trf("tiene {} campos y el encabezado {}", rec.fields.size(), fields_per_line));
    if (!layout.fixed && !layout.column_names && rec.fields.size() < fields_per_line)
      return wrong(rec.line,
                   trf("tiene {} campos y el formato lee hasta el campo {}", rec.fields.size(), fields_per_line));
    PaidItem item;
    item.line = rec.line;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      const PaidColumn& c = layout.columns[i];
      std::string cell;
      if (!layout.fixed)
        cell = rec.fields[place[i]];
      else if (!characters(rec.text, c.start, c.width, cell))
        return wrong(rec.line, trf("la línea tiene {} caracteres y la columna {} llega hasta el {}",
                                   utf8_length(rec.text), paid_field_name(c.field), c.start + c.width - 1));
      // Trimming lets numbers padded with blanks in a fixed layout parse; payees and references
      // lose their outer blanks too, even quoted ones.
      const std::string value(trimmed(cell));
      switch (c.field) {
        case PaidField::ChequeNumber: {
          // accumulate carries on from the value it is given, so it has to start at zero. Leading
          // zeros are accepted, 000123 giving 123, but a number of zeros alone is refused.
          item.number = 0;
          if (!digits(value) || !accumulate(value, item.number) || item.number == 0)
            return wrong(rec.line, trf("el número de cheque «{}» no es un número entero positivo", value));
          break;
        }
        case PaidField::PaidDate:
          if (!parse_date(value, layout.date_format, item.paid_date))
            return wrong(rec.line, trf("la fecha de pago «{}» no es una fecha {}", value, layout.date_format));
          break;
        case PaidField::Amount:
          if (!parse_cents(value, layout.decimal_point, item.cents))
            return wrong(rec.line, layout.decimal_point.empty()
                                       ? trf("el valor «{}» no es un número entero de centavos", value)
                                       : trf("el valor «{}» no es un número con a lo más dos decimales tras «{}»",
                                             value, layout.decimal_point));
          break;
        case PaidField::Payee: item.payee = value; break;
        case PaidField::Reference: item.reference = value; break;
      }
    }
    items.push_back(std::move(item));
  }
  return true;
}

}  // namespace pgw52
