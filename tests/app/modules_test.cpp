// The pgw52 program's modules (the PostgreSQL connection, the mail transport,
// the print server's client): a run on an SQLite file to page metafiles needs
// none of them nor their libraries, and one that cannot be loaded stops the
// command with the loader's reason before anything is posted.
#include <gtest/gtest.h>

#include "app/sample_company.hpp"

namespace pgw52::e2e {
namespace {

namespace fs = std::filesystem;

TEST(Pgw52Modules, MetaFileRunOnSqliteNeedsNoModuleNorTheirLibraries) {
  SampleCompany company;
  const fs::path none = company.folder() / "no-modules";
  fs::create_directory(none);
  const Outcome o =
      company.run({"--destination", "MetaFile", "--mode", "post", "--tmpfile", company.base(), "N:OP-0001"},
                  {{"PGW52_MODULE_DIR", none.string()}});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.closing().find("errores en el registro RRU: 0"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(company.base() + "001.wmf"));

  // What the dynamic loader maps for the program before it starts.
  const Outcome loaded = run_program(PGW52_BINARY, {}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
  ASSERT_NE(loaded.out.find("libsqlite3"), std::string::npos) << loaded.out;
  for (const char* library : {"libpq.", "libcurl", "libgmime", "libcups", "libgnutls", "libldap"})
    EXPECT_EQ(loaded.out.find(library), std::string::npos) << library << " in\n" << loaded.out;
}

struct ModuleCase {
  const char* module;
  const char* factory;
  const char* other;              // a module of the build without that factory
  std::vector<std::string> args;  // after `run`, the sample user's flags and --tmpfile
};

TEST(Pgw52Modules, AModuleThatCannotBeLoadedStopsWithTheLoadersReasonExit3AndNothingPosted) {
  SampleCompany company;
  const ModuleCase cases[] = {
      {"pgw52-postgresql.so",
       "pgw52_postgresql_part",
       "pgw52-cups.so",
       {"--db", "postgresql://pgw52@127.0.0.1:9/empresa", "--destination", "MetaFile"}},
      {"pgw52-mail.so",
       "pgw52_mail_part",
       "pgw52-postgresql.so",
       {"--db", company.db(), "--destination", "Email", "--mode", "post"}},
      {"pgw52-cups.so",
       "pgw52_cups_part",
       "pgw52-mail.so",
       {"--db", company.db(), "--destination", "Impresora", "--mode", "post", "--print", "yes"}},
  };
  const fs::path built = fs::path(PGW52_BINARY).parent_path();
  const fs::path none = company.folder() / "no-modules";
  const fs::path broken = company.folder() / "broken-modules";
  const fs::path swapped = company.folder() / "swapped-modules";
  for (const fs::path& folder : {none, broken, swapped}) fs::create_directory(folder);
  for (const ModuleCase& c : cases) {
    write_text(broken / c.module, std::string(4096, 'x'));  // no shared object
    fs::copy_file(built / c.other, swapped / c.module);
  }
  for (const ModuleCase& c : cases)
    for (const fs::path& folder : {none, broken, swapped}) {
      SCOPED_TRACE(std::string(c.module) + " in " + folder.filename().string());
      std::vector<std::string> args{"run",       "--user", "tesorero",  "--application", "TESORERIA",
                                    "--company", "EMP01",  "--tmpfile", company.base()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      args.emplace_back("N:OP-0001");
      const Outcome o = run_pgw52(args, {{"PGW52_MODULE_DIR", folder.string()}});
      EXPECT_EQ(o.signal, 0);
      EXPECT_EQ(o.status, 3) << o.err;
      const std::string path = (folder / c.module).string();
      const std::string said = folder == swapped
                                   ? "el módulo " + std::string(c.module) + " no tiene " + c.factory + ": " + path +
                                         ": undefined symbol: " + c.factory
                                   : "no se puede cargar el módulo " + std::string(c.module) + ": " + path + ": " +
                                         (folder == none ? "cannot open shared object file" : "invalid ELF header");
      EXPECT_NE(o.err.find(said), std::string::npos) << o.err;
      EXPECT_EQ(company.scalar("SELECT CONTABILIZADO FROM CIG WHERE CNSCIG = 'OP-0001'"), "0");
      EXPECT_FALSE(fs::exists(company.base() + "001.wmf"));
    }
}

}  // namespace
}  // namespace pgw52::e2e
