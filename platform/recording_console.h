#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {

// A console that keeps what is printed on it, to be shown on another console
// later, in the same order: the console lines of work done away from the
// screen. Nothing is read from it and it never waits.
class RecordingConsole : public Console {
 public:
  void MoveCursor(int row, int column) override { steps_.push_back({Step::kMove, row, column, {}}); }
  void ClearScreen() override { steps_.push_back({Step::kClear, 0, 0, {}}); }
  void Print(std::string_view text) override { steps_.push_back({Step::kPrint, 0, 0, std::string(text)}); }
  void EndLine() override { steps_.push_back({Step::kEndLine, 0, 0, {}}); }
  std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
  void PauseOrKey(int) override {}
  void WaitKey() override {}

  bool Empty() const { return steps_.empty(); }
  void Clear() { steps_.clear(); }
  // Shows on the console what was printed here, in order.
  void ShowOn(Console& console) const;

 private:
  struct Step {
    enum Kind { kMove, kClear, kPrint, kEndLine } kind;
    int row, column;
    std::string text;
  };
  std::vector<Step> steps_;
};

}  // namespace platform
