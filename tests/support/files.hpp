// Whole files for tests: read (a missing file is an error) and written.
#pragma once

#include <filesystem>
#include <string>

namespace pgw52::test {

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& content);

}  // namespace pgw52::test
