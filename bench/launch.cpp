// thinning_launch RESULT PROGRAM [ARGUMENT...]: runs PROGRAM with the
// arguments and the standard streams it was given and writes "seconds peak_rss_kb exit_status" to the file
// RESULT. A small static program in between, because a child forked straight from the benchmark would count
// the benchmark's own pages (the peers' data) in its peak resident set, which Linux carries across exec.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return 3;
  if (child == 0) {
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return 4;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr) return 5;
  std::fprintf(result, "%.9f %ld %d\n", seconds, usage.ru_maxrss,
               WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  return std::fclose(result) == 0 ? 0 : 5;
}
