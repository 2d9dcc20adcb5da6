#pragma once

// Runs of linebase for the tests: in process through linebase::Run, or as
// the built program (for exit status and memory), in a temporary folder.

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "linebase/cli/linebase.h"
#include "platform/posix_files.h"
#include "support/program_run.h"

namespace linebase_test {

using testing_support::BaseBytes;
using testing_support::Bytes;

struct Result {
  int status;
  std::string out;
  std::string err;
};

inline Result Linebase(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  platform::PosixFileSystem files;
  const int status = linebase::Run(arguments, files, out, err);
  return {status, out.str(), err.str()};
}

// The same on the files of any file system (files held in memory).
inline Result LinebaseIn(platform::FileSystem& files, const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = linebase::Run(arguments, files, out, err);
  return {status, out.str(), err.str()};
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
  long max_resident_kilobytes = 0;
};

// The built program, run in the folder, with its peak memory. Without the
// root override, a run by root goes into a user namespace of its own, where
// the permission bits hold for it too (faults::UserNamespacesAllowed tells
// whether one may be made).
inline ProgramRun LinebaseProgram(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments,
                                  bool without_root_override = false) {
  const std::filesystem::path out_path = directory / "program-stdout.txt";
  const std::filesystem::path err_path = directory / "program-stderr.txt";
  ProgramRun run;
  const pid_t child = ::fork();
  if (child == 0) {
    if (std::freopen(out_path.c_str(), "w", stdout) == nullptr ||
        std::freopen(err_path.c_str(), "w", stderr) == nullptr || ::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    if (without_root_override && ::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0) ::_exit(126);
    std::vector<char*> argv;
    std::string program = LINEBASE_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.max_resident_kilobytes = usage.ru_maxrss;
  const Bytes out = testing_support::ReadFile(out_path);
  const Bytes err = testing_support::ReadFile(err_path);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return run;
}

inline std::set<std::string> FilesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename());
  return names;
}

inline std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = testing_support::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The first line of the text that contains needle, or empty.
inline std::string LineWith(const std::string& text, const std::string& needle) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(needle) != std::string::npos) return line;
  }
  return "";
}

inline bool HasLineContaining(const std::string& text, const std::string& needle) {
  return !LineWith(text, needle).empty();
}

inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// True when a line of the text is the row, word for word (tables of info and
// compare, whatever their column widths).
inline bool HasRow(const std::string& text, const std::vector<std::string>& row) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (Words(line) == row) return true;
  }
  return false;
}

// A base whose files are exactly those a LineWriter gives for the lines:
// bytes 12-19 of the index header repeat the auxiliary values of the last
// line.
struct TestLine {
  double code;
  std::vector<std::array<double, 2>> points;  // as stored: (x, y) or (latitude, longitude)
  double aux1 = 0;
  double aux2 = 0;
};

inline BaseBytes CanonicalBase(bool map, const std::vector<TestLine>& lines) {
  testing_support::BaseBuilder builder(map);
  for (const TestLine& line : lines) builder.Line(line.code, line.points, line.aux1, line.aux2);
  if (!lines.empty()) builder.HeaderTail(lines.back().aux1, lines.back().aux2);
  return builder.Build();
}

// Runs linebase on the arguments, "@NAME" standing for NAME in the folder,
// and checks that it refuses: status 1, a message that starts with
// "linebase: " and holds message, nothing on out, the folder's files as they
// were.
inline void ExpectRefused(const std::filesystem::path& directory, const std::vector<std::string>& given,
                          const std::string& message) {
  const std::set<std::string> before = FilesIn(directory);
  std::vector<std::string> arguments;
  for (const std::string& argument : given) {
    arguments.push_back(argument[0] == '@' ? (directory / argument.substr(1)).string() : argument);
  }
  const Result result = Linebase(arguments);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("linebase: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(FilesIn(directory), before);
}

// Checks the files of a base written by import: the expected lines (points
// as stored) and a zero header block and control points.
inline void ExpectImportedBase(const Bytes& index, const Bytes& points, bool map,
                               const std::vector<TestLine>& lines) {
  const BaseBytes expected = CanonicalBase(map, lines);
  const std::size_t leading = 5 * (map ? 16 : 8);
  EXPECT_EQ(index, expected.index);
  ASSERT_EQ(points.size(), expected.points.size());
  EXPECT_EQ(Bytes(points.begin(), points.begin() + leading), Bytes(leading, 0));
  EXPECT_EQ(Bytes(points.begin() + leading, points.end()),
            Bytes(expected.points.begin() + leading, expected.points.end()));
}

// The last line of an import of these lines from in into base: what it
// wrote.
inline std::string ImportedLine(const std::string& base, const std::string& in,
                                const std::vector<TestLine>& lines) {
  std::size_t points = 0;
  for (const TestLine& line : lines) points += line.points.size();
  const auto plural = [](std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  return "import " + base + ": " + plural(lines.size(), "line", "lines") + ", " +
         plural(points, "point", "points") + " from " + in + "\n";
}

// The text with each "{IN}" in it replaced by the name of the input.
inline std::string WithInput(std::string text, const std::string& input) {
  for (std::size_t at = text.find("{IN}"); at != std::string::npos;
       at = text.find("{IN}", at + input.size())) {
    text.replace(at, 4, input);
  }
  return text;
}

// What import says of an input that carries neither a header block nor
// control points, into the base in the folder.
inline std::string HeaderNotGiven(const std::filesystem::path& in, const std::filesystem::path& base) {
  return "linebase: " + in.string() +
         " carries no header block and no control points of a line data base (as linebase export writes "
         "them): " +
         base.string() + " has them zero (--header-block and --control-points give them)\n";
}

// Imports in into BASE in the folder with the options, and checks the base
// written (ExpectImportedBase), the warning on err (besides the word that
// the input carried no header block and control points, the only one when
// empty) and the report on out ("{IN}" standing for the input's name)
// before the line that tells what was written.
inline void ExpectImported(const std::filesystem::path& directory, const std::filesystem::path& in,
                           const std::vector<std::string>& options, const std::string& warning, bool map,
                           const std::vector<TestLine>& lines, const std::string& report = "") {
  std::vector<std::string> arguments = {"import", in.string(), (directory / "BASE").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const Result result = Linebase(arguments);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string header_not_given = HeaderNotGiven(in, directory / "BASE");
  EXPECT_NE(result.err.find(header_not_given), std::string::npos) << result.err;
  if (!warning.empty()) {
    EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
  } else {
    EXPECT_EQ(result.err, header_not_given);
  }
  EXPECT_EQ(result.out,
            WithInput(report, in.string()) + ImportedLine((directory / "BASE").string(), in.string(), lines));
  const BaseBytes written = testing_support::GetBase(directory, "BASE");
  ExpectImportedBase(written.index, written.points, map, lines);
}

}  // namespace linebase_test
