#pragma once

// Runs of the built programs under real faults: answers piped in, a limit on
// the size of every file the program writes (as a disk that fills up), and a
// deadline after which a program that hangs is killed.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/mbf.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace faults {

namespace fs = std::filesystem;
using testing_support::Bytes;

// Points (first, second) encoded at the end of a point file, as MBF doubles
// (map) or singles, in bulk: the test helper's encoder makes a small vector
// per number, too slow for millions of points under the sanitizers.
inline void AppendPoints(bool map, const std::vector<std::array<double, 2>>& points, Bytes& file) {
  const std::size_t width = map ? 8 : 4;
  std::size_t at = file.size();
  file.resize(at + points.size() * 2 * width);
  for (const auto& point : points) {
    for (const double value : point) {
      if (map) {
        core::DoubleToMbfDouble(value, &file[at]);
      } else {
        core::FloatToMbfSingle(static_cast<float>(value), &file[at]);
      }
      at += width;
    }
  }
}

// The whole file in one read (the tests' files run to many megabytes).
inline Bytes ReadAll(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return {};
  Bytes bytes(static_cast<std::size_t>(size));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  bytes.resize(got);
  return bytes;
}

inline testing_support::BaseBytes ReadBase(const fs::path& directory, const std::string& name) {
  return {ReadAll(directory / (name + ".NDX")), ReadAll(directory / (name + ".LSF"))};
}

inline const std::string kNotChanged = "THE OUTPUT DATA BASE WAS NOT CHANGED";

struct RunLimits {
  // RLIMIT_FSIZE in bytes; 0 for none. SIGXFSZ keeps its default action (to
  // kill) in the child: the program itself must ignore it, so that a write
  // past the limit fails with EFBIG.
  rlim_t file_size = 0;
  int deadline_seconds = 20;
  // Root may write any file. Run by root, the program then runs in a user
  // namespace of its own with no user mapped into it: there it keeps its user
  // id, and so its files, but the permission bits bind it as they bind any
  // other user.
  bool without_root_override = false;
};

// True when this process may make a user namespace (a container may forbid
// it).
inline bool UserNamespacesAllowed() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Outcome {
  int status = -1;  // exit status; -1 when killed or ended by a signal
  bool hung = false;
  std::string out;
  std::string err;
};

inline Outcome RunProgram(const std::string& program, const fs::path& directory, const std::string& answers,
                          RunLimits limits = {}) {
  testing_support::WriteText(directory / "answers.txt", answers);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    const int in = ::open("answers.txt", O_RDONLY);
    const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (limits.file_size != 0) {
      ::signal(SIGXFSZ, SIG_DFL);
      const struct rlimit limit { limits.file_size, limits.file_size };
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (limits.without_root_override && ::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.deadline_seconds);
  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      outcome.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!outcome.hung && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  const Bytes out = testing_support::ReadFile(directory / "stdout.txt");
  const Bytes err = testing_support::ReadFile(directory / "stderr.txt");
  outcome.out.assign(out.begin(), out.end());
  outcome.err.assign(err.begin(), err.end());
  return outcome;
}

// True when something, even a dangling link, is there.
inline bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

inline bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Which of the named files are there before a run, and the bytes of the
// regular ones, to be compared after it.
class FileSnapshot {
 public:
  FileSnapshot(const fs::path& directory, const std::vector<std::string>& names) : directory_(directory) {
    for (const std::string& name : names) {
      if (IsFile(directory / name)) {
        bytes_[name] = ReadAll(directory / name);
      } else if (Exists(directory / name)) {
        others_.push_back(name);
      } else {
        missing_.push_back(name);
      }
    }
  }
  // Names of the files whose bytes changed, that went missing or that came.
  std::string Changed() const {
    std::string changed;
    for (const auto& [name, bytes] : bytes_) {
      if (!IsFile(directory_ / name) || ReadAll(directory_ / name) != bytes) changed += name + " ";
    }
    for (const std::string& name : others_) {
      if (!Exists(directory_ / name)) changed += name + " ";
    }
    for (const std::string& name : missing_) {
      if (Exists(directory_ / name)) changed += name + " ";
    }
    return changed;
  }

 private:
  fs::path directory_;
  std::map<std::string, Bytes> bytes_;
  std::vector<std::string> others_;
  std::vector<std::string> missing_;
};

// The names of the partial files of base name that are there.
inline std::string PartialFilesLeft(const fs::path& directory, const std::string& name) {
  std::string left;
  for (const char* file : {".NDX.partial", ".LSF.partial"}) {
    if (Exists(directory / (name + file))) left += name + file + " ";
  }
  return left;
}

// Empty when equal; else the sizes and the first byte that differs.
inline std::string Difference(const Bytes& got, const Bytes& want) {
  if (got == want) return "";
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  std::string text = std::to_string(got.size()) + " bytes, wanted " + std::to_string(want.size()) +
                     "; first difference at byte " + std::to_string(at);
  if (at < got.size() && at < want.size()) {
    text += ": " + std::to_string(got[at]) + ", wanted " + std::to_string(want[at]);
  }
  return text;
}

}  // namespace faults
