#include "services/schema.hpp"

#include "services/catalogue.hpp"
#include "services/field_binding.hpp"

namespace pgw52 {
namespace {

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
  for (const FieldDesc& f : fi.desc->fields)
    if (f.kind != Kind::Filler) add(std::string(f.name) + " " + column_definition(f, b));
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

}  // namespace

bool create_schema(Connection& c, std::string& error) {
  for (const FileInfo& fi : all_files()) {
    if (!c.execute(create_table_sql(fi, c.backend()))) {
      error = "cannot create table " + std::string(fi.table) + ": " + c.last_error();
      return false;
    }
  }
  for (const char* ix : kIndexes) {
    if (!c.execute(ix)) {
      error = "cannot create index: " + c.last_error();
      return false;
    }
  }
  return true;
}

bool schema_present(Connection& c, std::string& missing) {
  for (const FileInfo& fi : all_files()) {
    if (!c.table_exists(fi.table)) {
      missing = std::string(fi.table);
      return false;
    }
  }
  return true;
}

}  // namespace pgw52
