#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text console of both filters: an 80-column, 25-row screen with cursor
// positioning, line input after a prompt, and two kinds of wait.
// Rows and columns count from 1.
class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  virtual ~Console() = default;

  virtual void MoveCursor(int row, int column) = 0;
  virtual void ClearScreen() = 0;
  // Prints text at the cursor without ending the line.
  virtual void Print(std::string_view text) = 0;
  virtual void EndLine() = 0;
  // Shows the prompt unchanged and reads one typed line (without its line
  // end). Empty at the end of input.
  virtual std::optional<std::string> ReadLine(std::string_view prompt) = 0;
  // Waits until the given time has passed or a key is pressed.
  virtual void PauseOrKey(int milliseconds) = 0;
  // Waits for one keystroke and discards it.
  virtual void WaitKey() = 0;
  // Sends what is pending to the screen.
  virtual void Flush() {}
  // True when the answers are typed at a terminal, where a refused answer is
  // asked again; answers piped in are not.
  virtual bool AnswersTyped() const { return false; }
  // False when there is no dialogue to show: no title screen, no prompts and
  // no progress counter, only the lines a run prints.
  virtual bool ShowsDialogue() const { return true; }
  // Refuses the answer given at a prompt: shows the lines that say why, and
  // then, unless the answers are typed, stops the run (AnswerRefused) naming
  // the prompt and the answer, since the answers after it were meant for the
  // prompts after it. Returns when the prompt is to be asked again.
  virtual void RefuseAnswer(std::string_view prompt, std::string_view answer,
                            std::initializer_list<std::string_view> lines);
  // Where the warnings of a run go: what a user must know of it even when
  // nothing else is shown (a damaged input base, lines cut or written as
  // read). This console itself, on the screen or in the transcript; a run
  // given its answers by flags sends them to standard error.
  virtual Console& Warnings() { return *this; }

  void PrintLine(std::string_view text) {
    Print(text);
    EndLine();
  }
  // The plain number form: a blank before a non-negative value, the digits,
  // one trailing blank.
  void PrintNumber(double value);

  // A text reply: the typed line without its surrounding blanks. The end of
  // input stops the run with "Input past end: standard input".
  std::string ReadText(std::string_view prompt);
  // A number reply, refused with "Redo from start" until it is one.
  // The end of input stops the run with "Input past end: standard input".
  float ReadSingle(std::string_view prompt);
  double ReadDouble(std::string_view prompt);
  // As ReadSingle, but empty at the end of input.
  std::optional<float> ReadSingleOrEnd(std::string_view prompt);

 private:
  template <typename T>
  std::optional<T> ReadNumberOrEnd(std::string_view prompt);
};

// The digits of a number in the plain number form, without its blanks:
// "45", "-3", "99.5".
std::string NumberDigits(double value);

// The text of a reply without its surrounding blanks (spaces and tabs).
std::string_view TrimBlanks(std::string_view text);

// A reply read as a decimal number: optional sign, digits with an optional
// point (at least one digit), optional exponent (e or E, optional sign,
// digits), surrounding blanks ignored. Empty when the reply is not such a
// number or its value lies beyond the range of the type. The value is the
// correctly rounded value of the decimal in the type itself.
std::optional<float> ParseSingleReply(std::string_view reply);
std::optional<double> ParseDoubleReply(std::string_view reply);

}  // namespace platform
