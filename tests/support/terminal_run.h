/*
 * TerminalRun starts the program as a child on a new pseudo-terminal and gathers what it writes; a
 * test can pass that text to a Screen, which turns it into rows. The two classes share no state.
 * ReadUntil moves a mark through the gathered text, and TakeOutput hands over what the mark has
 * passed. Wait comes last, since it reaps the child and gives up its process id.
 */
#pragma once

// Runs of a built program at a pseudo-terminal of a given size, and a small
// VT100 screen fed with what the program writes there: text, line ends, the
// cursor, clearing and scroll-region sequences.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Rows and columns count from 1, as in the escape sequences, and the storage from 0, hence the
// subtractions. The parser's state lives in members, so a sequence cut in two by separate Feed
// calls is still understood.
class Screen {
 public:
  explicit Screen(int rows = 25, int columns = 80)
      : rows_(static_cast<std::size_t>(rows)), columns_(columns) {
    bottom_ = rows;
    Clear();
  }
  void Feed(const std::string& bytes) {
    for (char c : bytes) Put(c);
  }
  std::string Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }
  std::string At(int row, int column, std::size_t length) const {
    return Row(row).substr(static_cast<std::size_t>(column - 1), length);
  }
  int CursorRow() const { return row_; }
  // The rows that scroll, as the program last set them.
  int ScrollTop() const { return top_; }
  int ScrollBottom() const { return bottom_; }
  // The row that holds the text, 0 when none does.
  int RowOf(const std::string& text) const {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (rows_[r].find(text) != std::string::npos) return static_cast<int>(r + 1);
    }
    return 0;
  }

 private:
  int Rows() const { return static_cast<int>(rows_.size()); }
  void Clear() {
    for (auto& r : rows_) r.assign(static_cast<std::size_t>(columns_), ' ');
    row_ = column_ = 1;
  }
  void LineFeed() {
    // With the region at rows 3 to 20 and the cursor on 20, row 4 moves to 3 and so on, row 20
    // turns blank and the cursor stays. Elsewhere the cursor just goes down, stopping at the last
    // row. The column is kept; only a carriage return resets it.
    if (row_ == bottom_) {
      for (int r = top_; r < bottom_; ++r)
        rows_[static_cast<std::size_t>(r - 1)] = rows_[static_cast<std::size_t>(r)];
      rows_[static_cast<std::size_t>(bottom_ - 1)].assign(static_cast<std::size_t>(columns_), ' ');
    } else if (row_ < Rows()) {
      ++row_;
    }
  }
  void Put(char c) {
    // An empty escape_ means plain text, and a length of 1 means that ESC was the last character.
    if (escape_.size() == 1 && c != '[') {
      // ESC 7 saves the cursor, ESC 8 puts it back.
      escape_.clear();
      if (c == '7') saved_ = {row_, column_};
      if (c == '8') row_ = saved_[0], column_ = saved_[1];
      return;
    }
    if (!escape_.empty()) {
      escape_ += c;
      // A letter ends the sequence; digits and semicolons before it are only collected.
      if (escape_.size() >= 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) Apply();
      return;
    }
    if (c == '\x1b') {
      escape_ = c;
    } else if (c == '\r') {
      column_ = 1;
    } else if (c == '\n') {
      LineFeed();
    } else if (c >= ' ' && column_ <= columns_) {
      // There is no wrapping: once column_ is one past the last column, further characters are
      // dropped until the cursor moves back.
      rows_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = c;
      ++column_;
    }
  }
  void Apply() {
    // Drops ESC, the bracket and the final letter: ESC[5;20H leaves 5;20, so first is 5 and second
    // 20. A missing number reads as 0, which the commands below turn into their default.
    const std::string body = escape_.substr(2, escape_.size() - 3);
    const char command = escape_.back();
    escape_.clear();
    const std::size_t semicolon = body.find(';');
    const int first = body.empty() ? 0 : std::atoi(body.substr(0, semicolon).c_str());
    const int second = semicolon == std::string::npos ? 0 : std::atoi(body.substr(semicolon + 1).c_str());
    if (command == 'J') {
      Clear();
    } else if (command == 'H') {
      row_ = first == 0 ? 1 : first;
      column_ = second == 0 ? 1 : second;
    } else if (command == 'r') {
      top_ = first == 0 ? 1 : first;
      bottom_ = second == 0 ? Rows() : second;
      row_ = column_ = 1;
    }
  }

  std::vector<std::string> rows_;
  int columns_;
  int row_ = 1, column_ = 1;
  int top_ = 1, bottom_ = 0;
  std::array<int, 2> saved_{1, 1};
  std::string escape_;
};

class TerminalRun {
 public:
  // The program's standard output goes to output_file when one is named,
  // else to the terminal.
  TerminalRun(const std::string& program, const std::filesystem::path& directory, int rows = 25,
              int columns = 80, std::vector<std::string> arguments = {},
              const std::string& output_file = "") {
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The size is given here so that it is already set when the program first asks for it.
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // The child leaves by _exit, so the test runner's exit handlers and buffered output do not
      // run a second time in it.
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      if (!output_file.empty()) {
        // A relative name lands in the program's folder, because the chdir came first.
        const int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
        ::close(out);
      }
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    // After Wait pid_ is -1, so a process id that may since belong to another process is not
    // killed.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Reads until the text has appeared (or the program ended); false on time out.
  bool ReadUntil(const std::string& text, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The search starts at the mark, so text matched by an earlier call does not count again,
    // while text already read beyond it matches without waiting.
    while (all_.find(text, searched_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      struct pollfd ready {
        master_, POLLIN, 0
      };
      // Short waits let the deadline be checked even while the program is silent.
      if (::poll(&ready, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(master_, chunk, sizeof chunk);
      // On Linux a read here fails, rather than giving 0, once the program's side of the terminal
      // is closed.
      if (got <= 0) return false;
      all_.append(chunk, static_cast<std::size_t>(got));
    }
    const std::size_t end = all_.find(text, searched_) + text.size();
    // Only text up to the end of the match is released. If "Name? Next" arrived and "Name?" was
    // sought, " Next" stays for a later call.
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
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  int Wait() {
    // Drain what is left so the program is never blocked on a full terminal.
    ReadUntil("\x01\x02 never printed", 5);
    // Releases the unmatched rest as well, so a TakeOutput after Wait gives the program's last
    // words.
    pending_.append(all_, searched_, std::string::npos);
    searched_ = all_.size();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // The shell's convention: a program ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Signal(int signal_number) { ::kill(pid_, signal_number); }
  bool Canonical() const {
    struct termios settings;
    return ::tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO);
  }
  // Everything the program wrote so far.
  const std::string& All() const { return all_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string all_;
  std::size_t searched_ = 0;
  std::string pending_;
};

}  // namespace testing_support
