// pgw52_bench_time: runs one command and measures it as the benchmark does.
//   pgw52_bench_time OUTFILE COMMAND [ARG...]
// Standard input of the command is /dev/null (no terminal: no questions).
// Writes "SECONDS PEAK_KB" to OUTFILE (wall time of the whole command, and
// the peak resident memory of the command's process, from wait4) and exits
// with the command's own exit status.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pgw52_bench_time OUTFILE COMMAND [ARG...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("pgw52_bench_time: fork");
    return 2;
  }
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::execvp(argv[2], argv + 2);
    std::perror("pgw52_bench_time: exec");
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) < 0) {
    std::perror("pgw52_bench_time: wait4");
    return 2;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out || std::fprintf(out, "%.6f %ld\n", took.count(), usage.ru_maxrss) < 0 || std::fclose(out) != 0) {
    std::perror("pgw52_bench_time: result file");
    return 2;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
