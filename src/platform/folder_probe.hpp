// Whether a folder takes new files: what a run asks of its output folder and
// of its page folder before it posts anything.
#pragma once

#include <string>

namespace pgw52 {

// Writes a small hidden file in `folder` and removes it again. False with
// `error` (the system's words) when the file cannot be made or written.
bool folder_takes_files(const std::string& folder, std::string& error);

}  // namespace pgw52
