/*
 * A test makes a TempDirectory, fills it with the Write and Put helpers, calls RunPiped on it and
 * reads results back with GetBase or ReadFile. The answers, the output and the error text are
 * files in that folder too, so a second run there overwrites those of the first. The folder goes
 * with its TempDirectory, so anything needed later has to be read before that.
 */
#pragma once

// Runs of a built program in a temporary folder, with its answers piped in
// and its output and error text caught.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_bases.h"

namespace testing_support {

class TempDirectory {
 public:
  TempDirectory() {
    // mkdtemp replaces the six X's in place, which is why the pattern is a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "line-thinning-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDirectory() { std::filesystem::remove_all(path_); }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline Bytes ReadFile(const std::filesystem::path& path) {
  // A file that cannot be opened gives empty Bytes, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

inline void PutBase(const std::filesystem::path& directory, const std::string& name, const BaseBytes& base) {
  WriteFile(directory / (name + ".NDX"), base.index);
  WriteFile(directory / (name + ".LSF"), base.points);
}

inline BaseBytes GetBase(const std::filesystem::path& directory, const std::string& name) {
  return {ReadFile(directory / (name + ".NDX")), ReadFile(directory / (name + ".LSF"))};
}

struct ProgramResult {
  int status;
  std::string out;
  std::string err;
};

// A word quoted for the shell.
inline std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped quote
  // and reopens it: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program in the folder with the answers on its standard input and
// the arguments on its command line.
inline ProgramResult RunPiped(const std::string& program, const std::filesystem::path& directory,
                              const std::string& answers, const std::vector<std::string>& arguments = {}) {
  WriteText(directory / "answers", answers);
  std::string words;
  for (const std::string& argument : arguments) {
    words += ' ';
    words += Quoted(argument);
  }
  // The cd happens in the shell, so the test's own working directory stays put, and a relative
  // program path is looked up from the folder.
  const std::string command = "cd " + Quoted(directory.string()) + " && " + Quoted(program) + words +
                              " < answers > stdout.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  const Bytes out = ReadFile(directory / "stdout.txt");
  const Bytes err = ReadFile(directory / "stderr.txt");
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
          std::string(err.begin(), err.end())};
}

}  // namespace testing_support
