// Runs one command and reports what it cost, for the whole-run benchmarks. A child's peak
// memory counts the pages of the process it was forked from, so the benchmarks, which hold
// large tables, start their commands through this small process instead of directly.
//
//   measure_run DIR COMMAND [ARGUMENT]
//
// runs COMMAND in DIR with its output thrown away and prints one line: the exit status (or
// 128 + signal), the wall seconds, the peak resident set in KiB and the processor seconds.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: measure_run DIR COMMAND [ARGUMENT]\n", stderr);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(argv[1]) != 0) _exit(126);
    char* const args[] = {argv[2], argc == 4 ? argv[3] : nullptr, nullptr};
    execvp(argv[2], args);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto time = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  std::printf("%d %.6f %ld %.6f\n",
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), seconds,
              usage.ru_maxrss, time(usage.ru_utime) + time(usage.ru_stime));
  return 0;
}
