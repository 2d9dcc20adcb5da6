/*
 * Appends each console step to the caller's buffer and tracks the row and column it leaves, which
 * without a terminal alone decide between a line break and blanks.
 */
#include "platform/screen_text.h"

#include <algorithm>

#include "platform/console.h"

namespace platform {

void ScreenText::MoveCursor(std::string& out, int row, int column) {
  row = std::clamp(row, 1, Console::kRows);
  column = std::clamp(column, 1, Console::kColumns);
  if (terminal_) {
    out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
  } else {
    // From column 10, a move to column 4 of the same row breaks the line and then adds 3 blanks.
    if (row != row_ || column < column_) {
      out += '\n';
      column_ = 1;
    }
    out.append(static_cast<std::size_t>(column - column_), ' ');
  }
  row_ = row;
  column_ = column;
}

void ScreenText::ClearScreen(std::string& out) {
  if (terminal_) {
    out += "\x1b[2J\x1b[H";
  } else if (column_ > 1) {
    out += '\n';
  }
  row_ = 1;
  column_ = 1;
}

void ScreenText::Print(std::string& out, std::string_view text) {
  out += text;
  // One past the last column marks a full row; longer text counts no further.
  column_ = std::min(column_ + static_cast<int>(text.size()), Console::kColumns + 1);
}

void ScreenText::EndLine(std::string& out) {
  out += '\n';
  NoteLineEnd();
}

void ScreenText::NoteLineEnd() {
  row_ = std::min(row_ + 1, Console::kRows);
  column_ = 1;
}

}  // namespace platform
