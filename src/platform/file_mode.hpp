// New files get the mode the user's umask asks for, as open(2) with 0666
// would give them, also those first made private by mkstemp(3).
#pragma once

#include <sys/types.h>

namespace pgw52 {

// 0666 without the bits of the process's umask (read once, never changed).
mode_t new_file_mode();

// Gives the open file `fd` that mode: for a file mkstemp made (always 0600)
// that becomes a file of the user's. 0, or the error number.
int give_new_file_mode(int fd);

}  // namespace pgw52
