#include "services/schema.hpp"

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/messages.hpp"
#include "services/catalogue.hpp"
#include "services/field_binding.hpp"
#include "services/plain_rows.hpp"

namespace pgw52 {
namespace {

// How long init waits for runs that are writing to the database.
constexpr int kSchemaWaitMs = 10000;

struct ColumnDef {
  std::string name;
  std::string definition;  // SQL type and default
};

// The columns of a file's table, from its record's fields or its plain column list.
std::vector<ColumnDef> table_columns(const FileInfo& fi, Backend b) {
  std::vector<ColumnDef> columns;
  if (fi.plain)
    for (const Column& c : fi.plain->columns) columns.push_back({std::string(c.name), column_definition(c.type, b)});
  else
    for (const FieldDesc& f : fi.desc->fields)
      if (f.kind != Kind::Filler) columns.push_back({f.name, column_definition(f, b)});
  return columns;
}

std::string create_table_sql(const FileInfo& fi, Backend b) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + std::string(fi.table) + " (";
  bool first = true;
  auto add = [&](const std::string& col) {
    if (!first) sql += ", ";
    sql += col;
    first = false;
  };
  if (fi.id == File::RRU)  // the run error log keeps its lines in the order written
    add(b == Backend::PostgreSQL ? "ID BIGSERIAL PRIMARY KEY" : "ID INTEGER PRIMARY KEY AUTOINCREMENT");
  for (const ColumnDef& col : table_columns(fi, b)) add(col.name + " " + col.definition);
  if (fi.id == File::RRU)
    add(b == Backend::PostgreSQL ? "CREADO TIMESTAMPTZ NOT NULL DEFAULT now()"
                                 : "CREADO TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP");
  if (fi.key_count > 0) {
    std::string key;
    for (int k = 0; k < fi.key_count; ++k) key += (k ? ", " : "") + std::string(fi.key_fields[k]);
    add("PRIMARY KEY (" + key + ")");
  }
  return sql + ")";
}

constexpr const char* kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS CIGD_CNSCIG ON CIGD (CNSCIG, CNSFCT)",
    "CREATE INDEX IF NOT EXISTS CIGD_CNSCIGT ON CIGD (CNSCIGT, CNSCIG, CNSFCT)",
    "CREATE INDEX IF NOT EXISTS MCH_MCPCNS ON MCH (MCPCNS)",
};

std::string upper(std::string s) {
  for (char& ch : s) ch = char(std::toupper((unsigned char)ch));
  return s;
}

// The names of a table's columns in capitals, as the database has them.
using ColumnNames = std::set<std::string, std::less<>>;

bool columns_of(Connection& c, std::string_view table, ColumnNames& present, std::string& error) {
  // Prepared, never run: the statement knows the table's columns.
  auto st = c.prepare("SELECT * FROM " + std::string(table));
  if (!st) {
    error = trf("no se pueden leer las columnas de la tabla {}: {}", table, c.last_error());
    return false;
  }
  for (int i = 0; i < st->column_count(); ++i) present.insert(upper(st->column_name(i)));
  return true;
}

// Every table of the database with its columns.
using Tables = std::map<std::string, ColumnNames, std::less<>>;

// The tables read in one statement instead of statements prepared for each
// table: on SQLite every table of its schema; on PostgreSQL the catalogue's
// tables as the search path finds their unquoted names (as table_exists does).
bool database_tables(Connection& c, Tables& tables, std::string& error) {
  std::unique_ptr<Statement> st;
  if (c.backend() == Backend::SQLite) {
    st = c.prepare(
        "SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p WHERE m.type = 'table'");
  } else {
    std::string names;
    for (const FileInfo& fi : all_files()) names += (names.empty() ? "{" : ",") + std::string(fi.table);
    st = c.prepare(
        "SELECT t.name, a.attname FROM unnest(CAST(? AS text[])) AS t(name)"
        " JOIN pg_catalog.pg_class AS r ON r.oid = to_regclass(t.name) AND r.relkind IN ('r', 'p')"
        " LEFT JOIN pg_catalog.pg_attribute AS a ON a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped");
    if (st) st->bind_text(1, names + "}");
  }
  Step step = st ? st->step() : Step::Error;
  for (; step == Step::Row; step = st->step()) {
    ColumnNames& columns = tables[st->column_text(0)];
    if (!st->column_null(1)) columns.insert(upper(st->column_text(1)));
  }
  if (step == Step::Done) return true;
  error = trf("no se pueden leer las tablas de la base de datos: {}", c.last_error());
  return false;
}

// The fields of the dictionary that `present` has no column for.
std::vector<ColumnDef> missing_of(const FileInfo& fi, Backend b, const ColumnNames& present) {
  std::vector<ColumnDef> missing;
  for (ColumnDef& col : table_columns(fi, b))
    if (!present.contains(upper(col.name))) missing.push_back(std::move(col));
  return missing;
}

// The fields of the dictionary that the table in the database has no column for.
std::vector<ColumnDef> missing_columns(Connection& c, const FileInfo& fi, std::string& error) {
  ColumnNames present;
  if (!columns_of(c, fi.table, present, error)) return {};
  return missing_of(fi, c.backend(), present);
}

bool build_schema(Connection& c, std::string& error) {
  for (const FileInfo& fi : all_files()) {
    if (!c.execute(create_table_sql(fi, c.backend()))) {
      error = trf("no se puede crear la tabla {}: {}", fi.table, c.last_error());
      return false;
    }
    // A table of an older version gains the new columns; its rows take their defaults.
    for (const ColumnDef& col : missing_columns(c, fi, error)) {
      if (!c.execute("ALTER TABLE " + std::string(fi.table) + " ADD COLUMN " + col.name + " " + col.definition)) {
        error = trf("no se puede agregar la columna {} a la tabla {}: {}", col.name, fi.table, c.last_error());
        return false;
      }
    }
    if (!error.empty()) return false;
  }
  for (const char* ix : kIndexes) {
    if (!c.execute(ix)) {
      error = trf("no se puede crear un índice: {}", c.last_error());
      return false;
    }
  }
  return true;
}

}  // namespace

bool create_schema(Connection& c, std::string& error) {
  // All or nothing: a schema is never left half made or half brought up to date.
  if (!c.begin(kSchemaWaitMs)) {
    error = trf("no se puede cambiar la base de datos: {}", c.last_error());
    return false;
  }
  if (!build_schema(c, error)) {
    c.rollback();
    return false;
  }
  if (!c.commit()) {
    error = trf("no se puede cambiar la base de datos: {}", c.last_error());
    return false;
  }
  return true;
}

bool schema_present(Connection& c, std::string& missing) {
  Tables tables;
  std::string error;
  if (!database_tables(c, tables, error)) {
    missing = std::string(all_files().front().table);
    return false;
  }
  for (const FileInfo& fi : all_files()) {
    missing = std::string(fi.table);
    const auto table = tables.find(fi.table);
    if (table == tables.end()) return false;
    if (const auto columns = missing_of(fi, c.backend(), table->second); !columns.empty()) {
      missing += "." + columns.front().name;
      return false;
    }
  }
  missing.clear();
  return true;
}

}  // namespace pgw52
