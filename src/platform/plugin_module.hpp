// The program's own modules: shared modules built with it from its sources,
// each holding a part that needs libraries a run may never call (the
// PostgreSQL client, the mail libraries, the print server's client). A module
// is loaded the first time its part is asked for and stays until the process
// ends.
#pragma once

#include <stdexcept>
#include <string>

namespace pgw52 {

// A module that cannot be loaded: a fault of the installation, told with the
// loader's own reason, in the user's language.
class ModuleFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where module `file` is loaded from: the folder PGW52_MODULE_DIR names when
// it is set; else the program's own folder when the module is there (the
// build folder), else the program's library folder, found from the program's
// place as installed (bin/pgw52 -> lib/<multiarch>/pgw52/).
std::string module_path(const std::string& file);

// The address of the function `factory` of module `file`; throws ModuleFault.
void* module_factory(const std::string& file, const char* factory);

}  // namespace pgw52
