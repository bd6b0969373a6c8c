/*
 * Builds the text of a cheque export for one account, in a layout of fixed or delimited columns.
 * write_positive_pay takes each cheque through value_of, which picks the column's text, and cell,
 * which fits it to the width; line_from_template fills the header and trailer with the totals, and
 * add_line encodes and ends each line. The layout is expected to be checked first, with
 * layout_problem for the columns and line_template_problem for the header and trailer.
 * date_format_problem serves the reader of paid items too.
 */
#include "register/positive_pay.hpp"
#include "platform/messages.hpp"

#include <fmt/args.h>
#include <fmt/format.h>

#include <array>

#include "data/cp1252.hpp"
#include "register/cheque_listing.hpp"
#include "cheques/cheque_register.hpp"
#include "register/register_text.hpp"

namespace pgw52 {
namespace {

constexpr std::array<std::pair<PayField, std::string_view>, 11> kFieldNames = {{
    {PayField::Account, "account"},
    {PayField::Bank, "bank"},
    {PayField::Branch, "branch"},
    {PayField::AccountNumber, "account_number"},
    {PayField::ChequeNumber, "cheque_number"},
    {PayField::IssueDate, "issue_date"},
    {PayField::Amount, "amount"},
    {PayField::Payee, "payee"},
    {PayField::Status, "status"},
    {PayField::Voucher, "voucher"},
    {PayField::Text, "text"},
}};


// The first `n` characters of a UTF-8 text.
std::string first_characters(const std::string& text, std::size_t n) {
  // Stops at the first byte of character n + 1, so a character of several bytes is not cut in
  // half: three characters of Peña are the four bytes of Peñ. A shorter text comes back whole.
  std::size_t seen = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((text[i] & 0xC0) != 0x80) {
      if (seen == n) break;
      ++seen;
    }
  }
  return text.substr(0, i);
}

// Day 0 stands for no date and gives an empty text. With %d/%m/%y, 7 March 2024 becomes 07/03/24.
std::string format_date(Long day_number, std::string_view format) {
  if (day_number == 0) return {};
  const Ymd d = calendar_date(day_number);
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    switch (format[++i]) {
      case 'Y': out += fmt::format("{:04d}", d.year); break;
      case 'y': out += fmt::format("{:02d}", d.year % 100); break;
      case 'm': out += fmt::format("{:02d}", d.month); break;
      case 'd': out += fmt::format("{:02d}", d.day); break;
      default: out += format[i]; break;  // "%%"
    }
  }
  return out;
}

// Issued and void cheques are kept apart so that a template can name either; {count} and {total}
// are the sums of both.
struct Totals {
  std::size_t issued = 0, voided = 0;
  Int64 issued_cents = 0, void_cents = 0;
};

// Fills the {name} places of a header or trailer. An unknown name makes fmt throw format_error,
// which line_template_problem catches in its trial run but write_positive_pay lets through.
std::string line_from_template(const PositivePayLayout& layout, const std::string& line, const PayAccount& account,
                               const Totals& t, Long export_date) {
  const std::string joined = account.bank + "-" + account.branch + "-" + account.account;
  return fmt::format(
      fmt::runtime(line), fmt::arg("count", t.issued + t.voided),
      fmt::arg("total", amount_text(t.issued_cents + t.void_cents, layout.decimal_point)),
      fmt::arg("issued_count", t.issued), fmt::arg("issued_total", amount_text(t.issued_cents, layout.decimal_point)),
      fmt::arg("void_count", t.voided), fmt::arg("void_total", amount_text(t.void_cents, layout.decimal_point)),
      fmt::arg("date", format_date(export_date, layout.date_format)), fmt::arg("bank", account.bank),
      fmt::arg("branch", account.branch), fmt::arg("account_number", account.account), fmt::arg("account", joined));
}

// A cell of a line: padded to the column's width; in a fixed layout without
// line breaks. False when the value does not fit.
bool cell(const PositivePayLayout& layout, const PayColumn& c, std::string value, std::string& out) {
  // A break inside a value would split the fixed line in two; swapping one character for one blank
  // keeps the length.
  if (layout.fixed)
    for (char& ch : value)
      if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
  if (c.width > 0) {
    std::size_t length = utf8_length(value);
    if (length > c.width) {
      // A payee may be cut to fit, but a shortened number or amount would be a different value, so
      // for other fields the export fails.
      if (c.field != PayField::Payee) return false;
      value = first_characters(value, c.width);
      length = c.width;
    }
    // The pad goes on the left for right-aligned columns: 150.00 in a width of 10 with pad 0
    // becomes 0000150.00.
    const std::string pad(c.width - length, c.pad);
    value = c.right ? pad + value : value + pad;
  }
  // Quoting comes after the padding, so added quote marks do not count towards the width.
  out = layout.fixed ? value : delimited_field(value, layout.delimiter, layout.quote_always);
  return true;
}

std::string value_of(const PositivePayLayout& layout, const PayColumn& c, const CHQ_Row& r) {
  switch (c.field) {
    case PayField::Account: return account_text(r);
    case PayField::Bank: return r.BANCO;
    case PayField::Branch: return r.SUCURSAL;
    case PayField::AccountNumber: return r.CTA_BCO;
    case PayField::ChequeNumber: return std::to_string(r.N_CHEQUE);
    case PayField::IssueDate: return format_date(issue_day(r), layout.date_format);
    case PayField::Amount: return amount_text(r.VALOR, layout.decimal_point);
    case PayField::Payee: return r.BENEFICIARIO;
    case PayField::Status: return r.ESTADO == kChequeVoid ? layout.status_void : layout.status_issued;
    case PayField::Voucher: return r.N_CBTE;
    case PayField::Text: return c.value;
  }
  return {};
}

// Encoding waits until the line is complete, because the widths are counted on UTF-8 text;
// line_end is added as it is.
void add_line(const PositivePayLayout& layout, const std::string& line, std::string& text) {
  text += (layout.windows_1252 ? to_cp1252(line) : line) + layout.line_end;
}

}  // namespace

std::optional<PayField> pay_field(std::string_view name) {
  for (const auto& [f, n] : kFieldNames)
    if (n == name) return f;
  return std::nullopt;
}

std::string_view pay_field_name(PayField f) {
  for (const auto& [field, n] : kFieldNames)
    if (field == f) return n;
  return {};
}

std::vector<std::string_view> pay_field_names() {
  std::vector<std::string_view> names;
  for (const auto& [f, n] : kFieldNames) names.push_back(n);
  return names;
}

std::vector<PayColumn> default_pay_columns() {
  std::vector<PayColumn> columns;
  for (PayField f : {PayField::Account, PayField::ChequeNumber, PayField::IssueDate, PayField::Amount, PayField::Payee,
                     PayField::Status}) {
    PayColumn c;
    c.field = f;
    c.name = pay_field_name(f);
    // Alignment matters once a column has a width; without one, cell adds no padding.
    c.right = f == PayField::Amount || f == PayField::ChequeNumber;
    columns.push_back(c);
  }
  return columns;
}

PositivePayLayout default_positive_pay_layout() {
  PositivePayLayout layout;
  layout.columns = default_pay_columns();
  return layout;
}

std::string date_format_problem(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 == format.size() || std::string_view("Ymyd%").find(format[i + 1]) == std::string_view::npos)
      return tr("tiene un % que no es uno de %Y, %y, %m, %d, %%");
    // Steps over the character after the %, so that %%Y is read as a literal % followed by a plain
    // Y.
    ++i;
  }
  return {};
}

std::string line_template_problem(std::string_view line) {
  try {
    // A trial run with sample values finds unknown names and bad format specifications. The day is
    // 1 because day 0 would leave the date empty.
    line_from_template(default_positive_pay_layout(), std::string(line), {"B", "S", "C"}, {}, 1);
  } catch (const fmt::format_error& e) {
    return trf("no es una línea que la exportación pueda llenar: {}", e.what());
  }
  return {};
}

std::string layout_problem(const PositivePayLayout& layout) {
  if (layout.columns.empty()) return tr("no tiene columnas");
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const PayColumn& c = layout.columns[i];
    const std::string which = trf("la columna {} ({})", i + 1, pay_field_name(c.field));
    if (layout.fixed && c.width == 0) return trf("es de ancho fijo y necesita el ancho de {}", which);
    // A fixed text that is too long would fail on each cheque, so it is reported before any
    // export.
    if (c.field == PayField::Text && c.width > 0 && utf8_length(c.value) > c.width)
      return trf("tiene un valor más largo que el ancho de {}", which);
  }
  if (layout.windows_1252) {
    bool lossless = true;
    auto check = [&](const std::string& s) { to_cp1252(s, &lossless); };
    for (const PayColumn& c : layout.columns) check(c.name), check(c.value);
    for (const std::string* s : {&layout.header, &layout.trailer, &layout.status_issued, &layout.status_void,
                                 &layout.date_format, &layout.decimal_point})
      check(*s);
    if (!lossless) return tr("tiene un carácter que windows-1252 no puede guardar");
  }
  return {};
}

bool write_positive_pay(const PositivePayLayout& layout, const PayAccount& account, const std::vector<CHQ_Row>& rows,
                        Long export_date, std::string& text, std::string& error) {
  text.clear();
  Totals t;
  // The lines are held back because the header comes first in the text yet may show totals known
  // after the last cheque. It also leaves `text` empty when a value does not fit.
  std::vector<std::string> lines;
  for (const CHQ_Row& r : rows) {
    std::string line, piece;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      const PayColumn& c = layout.columns[i];
      const std::string value = value_of(layout, c, r);
      if (!cell(layout, c, value, piece)) {
        error = trf("el cheque {}: {} {} no cabe en los {} caracteres de la columna {}", r.N_CHEQUE,
                    pay_field_name(c.field), value, c.width, i + 1);
        return false;
      }
      if (i > 0 && !layout.fixed) line += layout.delimiter;
      line += piece;
    }
    lines.push_back(std::move(line));
    if (r.ESTADO == kChequeVoid)
      ++t.voided, t.void_cents += r.VALOR;
    else
      ++t.issued, t.issued_cents += r.VALOR;
  }
  if (!layout.header.empty())
    add_line(layout, line_from_template(layout, layout.header, account, t, export_date), text);
  if (layout.column_names) {
    std::string names, piece;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      // Works on a copy of the column, as its field is changed to the one kind that cell cuts
      // instead of refusing; the result of cell can then be ignored.
      PayColumn c = layout.columns[i];
      c.field = PayField::Payee;  // a name longer than its width is cut
      cell(layout, c, c.name, piece);
      if (i > 0 && !layout.fixed) names += layout.delimiter;
      names += piece;
    }
    add_line(layout, names, text);
  }
  for (const std::string& l : lines) add_line(layout, l, text);
  // Written even when there are no cheques, with counts and totals of zero.
  if (!layout.trailer.empty())
    add_line(layout, line_from_template(layout, layout.trailer, account, t, export_date), text);
  return true;
}

}  // namespace pgw52
