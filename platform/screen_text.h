#pragma once

#include <string>
#include <string_view>

namespace platform {

// Turns console operations into the bytes sent to the output. With a
// terminal, cursor moves and screen clearing are VT100/ANSI sequences.
// Without one (output sent to a file or a pipe), no escape sequence is
// written: a move to another row, or back on the same row, becomes a line
// break, and a move forward on the row becomes blanks, so that a transcript
// reads as plain lines.
class ScreenText {
 public:
  explicit ScreenText(bool terminal) : terminal_(terminal) {}

  bool Terminal() const { return terminal_; }

  void MoveCursor(std::string& out, int row, int column);
  void ClearScreen(std::string& out);
  void Print(std::string& out, std::string_view text);
  void EndLine(std::string& out);
  // The line was ended by the terminal itself (the echo of Enter).
  void NoteLineEnd();

 private:
  bool terminal_;
  int row_ = 1;
  int column_ = 1;
};

}  // namespace platform
