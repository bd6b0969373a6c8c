// The paid-items layout: amounts read exactly into cents, and the
// configuration's mistakes told with the file, line and column.
#include <gtest/gtest.h>

#include "app/pgw52_process.hpp"
#include "config/options.hpp"
#include "config/paid_items_config.hpp"
#include "register/paid_items.hpp"
#include "support/temp_dir.hpp"

namespace pgw52::test {
namespace {

// Refused rows check only the false return, so the test leaves open what parse_cents stores when
// it refuses. An empty point means the digits are already cents: "123450" stays 123450, while "12"
// with "." becomes 1200. A single decimal counts as tenths, so "1900000.5" gives 190000050.
TEST(PaidItemsAmounts, AreReadDigitByDigitIntoCents) {
  struct Case {
    const char* text;
    const char* point;
    bool reads;
    Int64 cents;
  } cases[] = {
      {"0.29", ".", true, 29},  // 0.29 * 100 is 28.999... as a double
      {"1900000.5", ".", true, 190000050},
      {"12", ".", true, 1200},
      {"007,10", ",", true, 710},
      {"123450", "", true, 123450},
      {"92233720368547758.07", ".", true, 9223372036854775807},
      {"92233720368547758.08", ".", false, 0},
      {"1.234", ".", false, 0},
      {"1.", ".", false, 0},
      {"1,000.00", ".", false, 0},
      {"-1.00", ".", false, 0},
      {"+1.00", ".", false, 0},
      {"1e3", ".", false, 0},
      {"", ".", false, 0},
      {"12.30", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects -1, so a parse that returns true without storing a result fails the
    // comparison below. The largest accepted row is the top of a signed 64-bit integer, and one
    // cent more must be refused rather than wrap.
    Int64 cents = -1;
    EXPECT_EQ(parse_cents(c.text, c.point, cents), c.reads);
    if (c.reads) {
      EXPECT_EQ(cents, c.cents);
    }
  }
}

TEST(PaidItemsLayout, AMistakeOfTheConfigurationNamesItsPlace) {
  struct Case {
    std::string toml, message;
  } cases[] = {
      {"[paid_items]\nformat = \"fixed\"\n",
       ":1:1: el formato de [paid_items] es de ancho fijo y necesita el start y el width de la columna 1 "
       "(cheque_number)"},
      {"[paid_items]\ncolumn_names = false\n",
       ":1:1: el formato de [paid_items] no tiene nombres de columnas y necesita la position de la columna 1 "
       "(cheque_number)"},
      {"[paid_items.bank.\"02\"]\nquote = \",\"\n",
       ":1:1: el formato de [paid_items.bank.02] tiene el mismo carácter como separador y como comillas"},
      {"[paid_items]\ncolumns = [ { field = \"cheque_number\" }, { field = \"amount\" } ]\n",
       ":1:1: el formato de [paid_items] no tiene la columna paid_date"},
      {"[paid_items]\nheader_line = 1\n", ":2:15: la clave de configuración paid_items.header_line no se conoce"},
      {"[paid_items]\ncolumns = [ { field = \"importe\" } ]\n",
       ":2:23: la clave de configuración paid_items.columns.field debe ser uno de cheque_number, paid_date, amount, "
       "payee, reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    TempDir dir;
    const std::string path = dir.file("pgw52.toml");
    e2e::write_text(path, c.toml);
    try {
      // Bank 02 is asked for in every case, so the row with a table for that bank is reached as
      // well as the rows that have only the common table.
      config::paid_items_layout(path, "02");
      // Without this line a layout accepted by mistake would pass, because the only comparison
      // sits in the catch block.
      ADD_FAILURE() << "accepted";
    } catch (const config::UsageError& e) {
      EXPECT_EQ(e.message, path + c.message);
    }
  }
}

}  // namespace
}  // namespace pgw52::test
