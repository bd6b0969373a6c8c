/*
 * Finds the file of a module and gives the address of one function in it. The path is worked out
 * again for each request, and a failure of the loader leaves as ModuleFault.
 */
#include "platform/plugin_module.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "platform/messages.hpp"

namespace fs = std::filesystem;

namespace pgw52 {

std::string module_path(const std::string& file) {
  // A variable set to nothing counts as unset.
  if (const char* folder = std::getenv("PGW52_MODULE_DIR"); folder && *folder)
    return (fs::path(folder) / file).string();
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return (fs::path(PGW52_PACKAGED_MODULE_DIR) / file).string();  // no /proc: where the package puts it
  const fs::path beside = program.parent_path() / file;
  if (fs::exists(beside, ec)) return beside.string();
  return (program.parent_path() / PGW52_MODULE_DIR_FROM_PROGRAM / file).lexically_normal().string();
}

void* module_factory(const std::string& file, const char* factory) {
  const std::string path = module_path(file);
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* reason = ::dlerror();
    throw ModuleFault(trf("no se puede cargar el módulo {}: {}", file, reason ? reason : tr("causa desconocida")));
  }
  ::dlerror();
  // The error state was emptied just before, so that a reason read below belongs to this lookup.
  void* address = ::dlsym(module, factory);
  if (!address) {
    const char* reason = ::dlerror();
    throw ModuleFault(trf("el módulo {} no tiene {}: {}", file, factory, reason ? reason : tr("causa desconocida")));
  }
  // The handle is never closed, which keeps this address valid.
  return address;
}

}  // namespace pgw52
