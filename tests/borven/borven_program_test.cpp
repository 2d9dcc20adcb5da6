// Whole runs of the built borven: answers piped in, or typed at a
// pseudo-terminal, and the output base compared byte for byte.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BaseBuilder;
using testing_support::Bytes;

using testing_support::GetBase;
using testing_support::PutBase;
using testing_support::ReadFile;
using testing_support::TempDirectory;
using testing_support::WriteFile;
using Result = testing_support::ProgramResult;

Result RunPiped(const fs::path& directory, const std::string& answers) {
  return testing_support::RunPiped(BORVEN_PATH, directory, answers);
}

TEST(BorvenProgram, PipedRunWritesTheExpectedBase) {
  TempDirectory dir;
  const testing_support::BaseBytes in = BaseBuilder(false)
                                            .Line(5, {{0, 0}, {1, 1}, {2, 0}, {3, 0}}, 1, 2)
                                            .Line(250, {{5, 5}, {6, 6}}, 3, 4)
                                            .Line(450, {{0, 0}, {4, 0}, {4, 4}, {0.1f, 0.1f}, {0, 0}}, 5, 6)
                                            .Build();
  PutBase(dir.Path(), "IN", in);
  const Result result = RunPiped(dir.Path(), "IN\nOUT\n1.01\n-1\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "no escape sequence into a file";

  const testing_support::BaseBytes want = BaseBuilder(false)
                                              .Line(5, {{0, 0}, {2, 0}, {3, 0}}, 1, 2)
                                              .Line(250, {{5, 5}, {6, 6}}, 3, 4)
                                              .Line(450, {{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 5, 6)
                                              .HeaderTail(5, 6)
                                              .Build();
  EXPECT_EQ(ReadFile(dir.Path() / "OUT.NDX"), want.index);
  EXPECT_EQ(ReadFile(dir.Path() / "OUT.LSF"), want.points);
  EXPECT_EQ(ReadFile(dir.Path() / "IN.NDX"), in.index);
  EXPECT_EQ(ReadFile(dir.Path() / "IN.LSF"), in.points);
}

struct FailureCase {
  const char* id;
  std::string answers;
  std::string first_line;
};

TEST(BorvenProgram, FailuresReportTwoLinesAndExitOne) {
  const FailureCase cases[] = {
      {"output folder missing", "IN\nNO/SUCH/DIR/OUT\n1\n-1\n", "Path not found: NO/SUCH/DIR/OUT.NDX"},
      {"input past end", "IN\n", "Input past end: standard input"},
      {"input that cannot be read", "DIR\nOUT\n1\n-1\n", "Path is a directory: DIR.LSF"},
  };
  for (const FailureCase& row : cases) {
    TempDirectory dir;
    PutBase(dir.Path(), "IN", BaseBuilder(false).Line(5, {{1, 1}}).Build());
    WriteFile(dir.Path() / "DIR.NDX", BaseBuilder(false).Build().index);
    fs::create_directory(dir.Path() / "DIR.LSF");
    const Result result = RunPiped(dir.Path(), row.answers);
    EXPECT_EQ(result.status, 1) << row.id;
    EXPECT_EQ(result.err, row.first_line + "\nTHE OUTPUT DATA BASE WAS NOT CHANGED\n") << row.id;
  }
}

// A 25-row, 80-column screen fed with what the program writes to a terminal:
// text, line ends and the cursor and clearing sequences.
class Screen {
 public:
  Screen() { Clear(); }
  void Feed(const std::string& bytes) {
    for (char c : bytes) Put(c);
  }
  std::string Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }
  std::string At(int row, int column, std::size_t length) const {
    return Row(row).substr(static_cast<std::size_t>(column - 1), length);
  }
  int CursorRow() const { return row_; }

 private:
  void Clear() {
    for (auto& r : rows_) r.assign(80, ' ');
    row_ = column_ = 1;
  }
  void Put(char c) {
    if (!escape_.empty()) {
      escape_ += c;
      if (escape_.size() >= 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) Apply();
      return;
    }
    if (c == '\x1b') {
      escape_ = c;
    } else if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      if (row_ == 25) {
        for (int r = 0; r < 24; ++r) rows_[r] = rows_[r + 1];
        rows_[24].assign(80, ' ');
      } else {
        ++row_;
      }
    } else if (c >= ' ' && column_ <= 80) {
      rows_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = c;
      ++column_;
    }
  }
  void Apply() {
    const std::string body = escape_.substr(2, escape_.size() - 3);
    const char command = escape_.back();
    escape_.clear();
    if (command == 'J') {
      Clear();
    } else if (command == 'H') {
      const std::size_t semicolon = body.find(';');
      row_ = body.empty() ? 1 : std::atoi(body.substr(0, semicolon).c_str());
      column_ = semicolon == std::string::npos ? 1 : std::atoi(body.substr(semicolon + 1).c_str());
    }
  }

  std::array<std::string, 25> rows_;
  int row_ = 1, column_ = 1;
  std::string escape_;
};

class TerminalRun {
 public:
  explicit TerminalRun(const fs::path& directory) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      ::execl(BORVEN_PATH, BORVEN_PATH, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  // Reads until the text has appeared (or the program ended); false on time out.
  bool ReadUntil(const std::string& text, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (all_.find(text, searched_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      struct pollfd ready {master_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got <= 0) return false;
      all_.append(chunk, static_cast<std::size_t>(got));
    }
    const std::size_t end = all_.find(text, searched_) + text.size();
    pending_.append(all_, searched_, end - searched_);
    searched_ = end;
    return true;
  }
  // What arrived since the last call.
  std::string TakeOutput() {
    std::string out;
    out.swap(pending_);
    return out;
  }
  void Type(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
  int Wait() {
    // Drain what is left so the program is never blocked on a full terminal.
    ReadUntil("\x01\x02 never printed", 5);
    pending_.append(all_, searched_, std::string::npos);
    searched_ = all_.size();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Signal(int signal_number) { ::kill(pid_, signal_number); }
  bool Canonical() const {
    struct termios settings;
    return ::tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO);
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string all_;
  std::size_t searched_ = 0;
  std::string pending_;
};

TEST(BorvenProgram, TerminalRunShowsTheScreenAtItsPositions) {
  TempDirectory dir;
  PutBase(dir.Path(), "IN",
          BaseBuilder(false).Line(5, {{1, 1}, {2, 2}}).Line(7, {{3, 3}}).Line(250, {{4, 4}}).Build());
  TerminalRun run(dir.Path());
  Screen screen;

  ASSERT_TRUE(run.ReadUntil("proper execution on all computer systems."));
  screen.Feed(run.TakeOutput());
  EXPECT_EQ(screen.At(4, 29, 19), "   B  O  R  V  E  N");
  EXPECT_EQ(screen.At(6, 29, 15), "    Version 1.0");
  EXPECT_EQ(screen.At(8, 29, 16), " Release 47-310K");
  EXPECT_EQ(screen.At(15, 29, 25), "     DISCLAIMER          ");
  EXPECT_EQ(screen.At(17, 10, 62), "Although program tests have been made, no guarantee (expressed");
  EXPECT_EQ(screen.At(19, 10, 54), "accuracy, or proper execution on all computer systems.");

  const auto start = std::chrono::steady_clock::now();
  run.Type("k");  // a key ends the title pause early
  ASSERT_TRUE(run.ReadUntil("ENTER PIRANE INPUT DATA BASE: "));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_TRUE(run.Canonical()) << "terminal restored after the pause";
  screen.Feed(run.TakeOutput());
  EXPECT_EQ(screen.At(1, 1, 30), "ENTER PIRANE INPUT DATA BASE: ");
  EXPECT_EQ(screen.At(4, 29, 19), std::string(19, ' ')) << "title cleared";

  run.Type("IN\r");
  ASSERT_TRUE(run.ReadUntil("ENTER PIRANE OUTPUT DATA BASE: "));
  run.Type("OUT\r");
  ASSERT_TRUE(run.ReadUntil("ENTER TOLERANCE: "));
  run.Type("1\r");
  ASSERT_TRUE(run.ReadUntil("ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): "));
  screen.Feed(run.TakeOutput());
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.At(24, 1, 43), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ");
  EXPECT_EQ(screen.At(2, 1, 34), "ENTER PIRANE OUTPUT DATA BASE: OUT");

  run.Type("-1\r");
  EXPECT_EQ(run.Wait(), 0);
  screen.Feed(run.TakeOutput());
  // The counter of the last line on row 25, the pass's line break scrolled
  // the screen by one row.
  EXPECT_EQ(screen.At(23, 1, 45), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): -1");
  EXPECT_EQ(screen.At(24, 1, 4), " 3  ");
  EXPECT_EQ(ReadFile(dir.Path() / "OUT.NDX").size(), 80u);
}

// A signal while the title pause reads single keys: the terminal is given
// back as it was, and the run ends with its report and 128 + the signal.
TEST(BorvenProgram, ASignalDuringTheTitlePauseRestoresTheTerminal) {
  TempDirectory dir;
  TerminalRun run(dir.Path());
  ASSERT_TRUE(run.ReadUntil("proper execution on all computer systems."));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
  while (run.Canonical()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pause never took single keys";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 128 + SIGTERM);
  EXPECT_TRUE(run.Canonical()) << "terminal left in single-key mode";
  EXPECT_NE(run.TakeOutput().find("INTERRUPTED\r\nTHE OUTPUT DATA BASE WAS NOT CHANGED\r\n"), std::string::npos);
}

}  // namespace
