// Whole files for tests: read (a missing file is an error) and written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pgw52::test {

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& content);
// The names of the entries of a folder (not below it), sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

}  // namespace pgw52::test
