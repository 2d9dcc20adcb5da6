#pragma once

#include <chrono>
#include <string>

#include "platform/console.h"
#include "platform/screen_text.h"

namespace platform {

// The console on standard input and output. On a terminal it positions the
// cursor with VT100/ANSI sequences and the waits read single keys (the
// terminal is in non-canonical mode only while it waits, and is restored
// afterwards, also when a signal ends the program through the handler of
// interruption.h). When standard input is
// not a terminal the waits return at once and consume nothing; when standard
// output is not one, no escape sequence is written. A terminal taller than
// the screen holds it to its first 25 rows (a scroll region, given back at
// the end and on a signal); one smaller than the screen gets the plain
// transcript, as a file does. An answer the terminal
// did not echo (piped in, or standard output sent to a file) is written
// after its prompt, so that a transcript reads as the dialogue.
class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;

  void MoveCursor(int row, int column) override;
  void ClearScreen() override;
  void Print(std::string_view text) override;
  void EndLine() override;
  std::optional<std::string> ReadLine(std::string_view prompt) override;
  void PauseOrKey(int milliseconds) override;
  void WaitKey() override;
  void Flush() override;
  bool AnswersTyped() const override { return input_terminal_; }

 private:
  void FlushIfDue();
  bool ReadInput();
  std::optional<std::string> NextInputLine();
  // What was typed after the key that ended the title pause, up to a line
  // end (complete then), edits applied; echoed here, as the terminal did not.
  std::string TakeTypedAhead(bool& complete);

  bool input_terminal_;
  bool output_terminal_;
  bool scroll_region_ = false;
  std::string typed_ahead_;
  ScreenText screen_;
  std::string output_;
  std::chrono::steady_clock::time_point last_flush_;
  std::string input_;
  std::size_t input_position_ = 0;
  bool input_ended_ = false;
};

}  // namespace platform
