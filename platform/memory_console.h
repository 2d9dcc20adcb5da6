#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/screen_text.h"

namespace platform {

// A console for tests and in-process runs: the replies come from a list, the
// output is kept as a plain transcript (the form written to a file) in which
// each reply is echoed after its prompt, and the waits return at once, as
// when the answers are piped in.
class MemoryConsole : public Console {
 public:
  explicit MemoryConsole(std::vector<std::string> replies = {}, bool terminal_output = false)
      : replies_(std::move(replies)), screen_(terminal_output) {}

  void MoveCursor(int row, int column) override { screen_.MoveCursor(output_, row, column); }
  void ClearScreen() override { screen_.ClearScreen(output_); }
  void Print(std::string_view text) override { screen_.Print(output_, text); }
  void EndLine() override { screen_.EndLine(output_); }
  std::optional<std::string> ReadLine(std::string_view prompt) override;
  void PauseOrKey(int) override { ++waits_; }
  void WaitKey() override { ++waits_; }

  bool AnswersTyped() const override { return answers_typed_; }
  // As at a terminal: a refused answer is asked again.
  void TypeAnswers() { answers_typed_ = true; }

  const std::string& Output() const { return output_; }
  int Waits() const { return waits_; }
  std::size_t RepliesLeft() const { return replies_.size() - next_; }

 private:
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
  ScreenText screen_;
  std::string output_;
  int waits_ = 0;
  bool answers_typed_ = false;
};

}  // namespace platform
