#include "platform/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/interruption.h"
#include "platform/quoted_text.h"
#include "platform/standard_output.h"

namespace platform {
namespace {

// Output waits in memory until it is this long, or until input is read, a
// wait begins, or (on a terminal) this much time has passed, so that a pass
// over many lines does not cost a system call per progress number.
constexpr std::size_t kOutputBufferBytes = 64 * 1024;
constexpr auto kTerminalFlushInterval = std::chrono::milliseconds(50);

// Non-canonical, unechoed input for the time of one wait. A signal that ends
// the run meanwhile restores the terminal (interruption.h).
class KeyMode {
 public:
  KeyMode() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    struct termios keys = saved_;
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    NoteTerminalSettings(STDIN_FILENO, saved_);
    changed_ = true;
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
  }
  ~KeyMode() {
    if (!changed_) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    ForgetTerminalSettings();
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  bool Active() const { return active_; }

 private:
  struct termios saved_ {};
  bool changed_ = false;
  bool active_ = false;
};

// Saves the cursor, gives the whole terminal back to scrolling (which moves
// the cursor home) and puts the cursor back.
constexpr std::string_view kScrollRegionReset =
    "\x1b"
    "7\x1b[r\x1b"
    "8";

// The rows and columns of the terminal on standard output; the screen's own
// when the terminal does not tell.
struct TerminalSize {
  int rows = Console::kRows;
  int columns = Console::kColumns;
};

TerminalSize SizeOfTerminal() {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {size.ws_row, size.ws_col};
}

bool HoldsTheScreen(const TerminalSize& size) {
  return size.rows >= Console::kRows && size.columns >= Console::kColumns;
}

}  // namespace

TerminalConsole::TerminalConsole()
    : input_terminal_(::isatty(STDIN_FILENO) == 1),
      output_terminal_(::isatty(STDOUT_FILENO) == 1),
      screen_(output_terminal_ && HoldsTheScreen(SizeOfTerminal())),
      last_flush_(std::chrono::steady_clock::now()) {
  output_.reserve(kOutputBufferBytes);
  if (screen_.Terminal() && SizeOfTerminal().rows > kRows) {
    // The screen's rows scroll by themselves, so that what is printed on
    // row 25 never runs below it.
    output_ += "\x1b[1;" + std::to_string(kRows) + "r";
    scroll_region_ = true;
    NoteScreenReset(kScrollRegionReset);
  }
}

TerminalConsole::~TerminalConsole() {
  if (scroll_region_) output_ += kScrollRegionReset;
  Flush();
  if (scroll_region_) NoteScreenReset({});
}

void TerminalConsole::Flush() {
  if (!output_.empty()) {
    WriteToStandardOutput(output_);
    output_.clear();
  }
  last_flush_ = std::chrono::steady_clock::now();
}

void TerminalConsole::FlushIfDue() {
  if (output_.size() >= kOutputBufferBytes) {
    Flush();
  } else if (output_terminal_ && std::chrono::steady_clock::now() - last_flush_ >= kTerminalFlushInterval) {
    Flush();
  }
}

void TerminalConsole::MoveCursor(int row, int column) {
  screen_.MoveCursor(output_, row, column);
  FlushIfDue();
}

void TerminalConsole::ClearScreen() {
  screen_.ClearScreen(output_);
  FlushIfDue();
}

void TerminalConsole::Print(std::string_view text) {
  screen_.Print(output_, text);
  FlushIfDue();
}

void TerminalConsole::EndLine() {
  screen_.EndLine(output_);
  FlushIfDue();
}

bool TerminalConsole::ReadInput() {
  if (input_ended_) return false;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      input_ended_ = true;
      return false;
    }
    input_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
}

std::optional<std::string> TerminalConsole::NextInputLine() {
  std::size_t end;
  while ((end = input_.find('\n', input_position_)) == std::string::npos) {
    if (!ReadInput()) break;
  }
  if (end == std::string::npos) {
    if (input_position_ >= input_.size()) return std::nullopt;
    end = input_.size();  // a last line without its line end
  }
  std::string line = input_.substr(input_position_, end - input_position_);
  input_position_ = std::min(end + 1, input_.size());
  if (input_position_ > 4096) {
    input_.erase(0, input_position_);
    input_position_ = 0;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string TerminalConsole::TakeTypedAhead(bool& complete) {
  std::string typed;
  std::size_t i = 0;
  complete = false;
  for (; i < typed_ahead_.size() && !complete; ++i) {
    const char c = typed_ahead_[i];
    if (c == '\n' || c == '\r') {
      complete = true;
    } else if (c == '\x7f' || c == '\b') {
      if (!typed.empty()) typed.pop_back();
    } else if (static_cast<unsigned char>(c) >= ' ') {
      typed += c;
    }
  }
  typed_ahead_.erase(0, i);
  return typed;
}

std::optional<std::string> TerminalConsole::ReadLine(std::string_view prompt) {
  Print(prompt);
  // The terminal echoes what is typed at it, Enter included, onto itself.
  const bool terminal_echoes = input_terminal_ && output_terminal_;
  bool complete = false;
  std::string line = TakeTypedAhead(complete);
  if (terminal_echoes) Print(line);
  Flush();
  if (!complete) {
    const std::size_t typed_ahead = line.size();
    std::optional<std::string> rest = NextInputLine();
    if (!rest && typed_ahead == 0) return std::nullopt;
    if (rest) line += *rest;
  }
  if (!terminal_echoes) {
    // Piped answers are shown as they are, but for their control bytes.
    Print(QuotedText(line));
    EndLine();
  } else if (complete) {
    EndLine();
  } else {
    screen_.NoteLineEnd();
  }
  return line;
}

void TerminalConsole::PauseOrKey(int milliseconds) {
  Flush();
  if (!input_terminal_) return;
  KeyMode keys;
  if (!keys.Active()) return;
  struct pollfd waiting {
    STDIN_FILENO, POLLIN, 0
  };
  if (::poll(&waiting, 1, milliseconds) > 0 && (waiting.revents & POLLIN)) {
    char key;
    // The key that ends the pause is not delivered to the first prompt; what
    // was typed after it is, as the start of the first answer.
    (void)!::read(STDIN_FILENO, &key, 1);
    char chunk[256];
    for (;;) {
      struct pollfd more {
        STDIN_FILENO, POLLIN, 0
      };
      if (::poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN)) break;
      const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (got <= 0) break;
      typed_ahead_.append(chunk, static_cast<std::size_t>(got));
    }
  }
}

void TerminalConsole::WaitKey() {
  Flush();
  if (!input_terminal_) return;
  KeyMode keys;
  if (!keys.Active()) return;
  char key;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace platform
