/*
 * Builds a throwaway company database by running `pgw52 init --demo` as a child process, then lets
 * tests run the command against it and look at the result through SQLite directly. Each SQL helper
 * opens its own short-lived connection, so none is held between calls while a child works on the
 * file. Failures in setup or SQL are thrown as exceptions, and the destructor removes the folder
 * with all that the runs left in it.
 */
#include "app/sample_company.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pgw52::e2e {
namespace {

struct Database {
  // The default flags do not create a file, so reading a database that is missing throws instead
  // of finding an empty one.
  explicit Database(const std::string& path, int flags = SQLITE_OPEN_READWRITE) {
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      // SQLite usually hands out a handle even when opening fails, and the destructor does not run
      // for a constructor that throws.
      sqlite3_close(db);
      throw std::runtime_error("cannot open " + path);
    }
    // Waits up to five seconds for a lock held by another connection before giving up.
    sqlite3_busy_timeout(db, 5000);
  }
  ~Database() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

Rows select_rows(sqlite3* db, const std::string& select) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error(select + ": " + sqlite3_errmsg(db));
  Rows rows;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const auto* t = sqlite3_column_text(st, i);
      // SQL null becomes the text "NULL", so a stored text "NULL" looks the same to the caller.
      row.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
    }
    rows.push_back(std::move(row));
  }
  // Finalized before the check, since sqlite3_close refuses to close a connection that still has
  // an open statement.
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) throw std::runtime_error(select + ": " + sqlite3_errmsg(db));
  return rows;
}

}  // namespace

SampleCompany::SampleCompany() {
  std::string pattern = (fs::temp_directory_path() / "pgw52-e2e-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a test folder");
  folder_ = pattern;
  const Outcome o = run_pgw52({"init", "--db", db(), "--demo"});
  if (o.status != 0) throw std::runtime_error("pgw52 init --demo failed: " + o.err);
}

SampleCompany::~SampleCompany() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::vector<std::string> SampleCompany::run_args(const std::vector<std::string>& args) const {
  std::vector<std::string> all{"run",           "--db",      db(),        "--user", "tesorero",
                               "--application", "TESORERIA", "--company", "EMP01"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

Outcome SampleCompany::run(const std::vector<std::string>& args, std::map<std::string, std::string> env) const {
  return run_pgw52(run_args(args), std::move(env));
}

void SampleCompany::sql(const std::string& statements) const { run_sql(db(), statements); }

// Takes several statements separated by semicolons and stops at the first that fails; earlier ones
// stay in effect unless the text opened a transaction.
void run_sql(const std::string& path, const std::string& statements) {
  Database d(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  char* error = nullptr;
  if (sqlite3_exec(d.db, statements.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(statements + ": " + why);
  }
}

Rows SampleCompany::query(const std::string& select) const {
  Database d(db());
  return select_rows(d.db, select);
}

std::string SampleCompany::scalar(const std::string& select) const {
  const Rows rows = query(select);
  // Values come back as text, so a count of two is "2". No row, or more than one, is an error
  // rather than a silent first pick.
  if (rows.size() != 1 || rows[0].size() != 1) throw std::runtime_error(select + ": not one value");
  return rows[0][0];
}

std::vector<std::string> SampleCompany::rru() const {
  std::vector<std::string> out;
  for (const auto& row : query("SELECT MENSAJE FROM RRU ORDER BY rowid")) out.push_back(row[0]);
  return out;
}

std::string database_dump(const std::string& path) {
  Database d(path);
  std::ostringstream out;
  for (const auto& t : select_rows(d.db, "SELECT name, sql FROM sqlite_master ORDER BY name")) {
    out << t[0] << ": " << t[1] << "\n";
    // Indexes, views and triggers add just their definition; tables go on to their rows.
    if (t[1].rfind("CREATE TABLE", 0) != 0) continue;
    std::vector<std::string> rows;
    for (const auto& row : select_rows(d.db, "SELECT * FROM \"" + t[0] + "\"")) {
      std::string line;
      for (const auto& v : row) line += v + "|";
      rows.push_back(line);
    }
    // A select without ORDER BY promises no order, so rows are sorted as text to make two dumps of
    // equal content equal.
    std::sort(rows.begin(), rows.end());
    for (const auto& r : rows) out << r << "\n";
  }
  return out.str();
}

std::vector<std::string> files_below(const fs::path& folder) {
  std::vector<std::string> names;
  // Folders are listed as well as files; a caller that wants files alone has to filter.
  for (const auto& e : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A final newline adds no empty line, and a carriage return before it stays in the line.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace pgw52::e2e
