#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {

// The console of a run whose answers were given as command-line flags: no
// screen, no prompts and no waits. What the run prints (the summary) goes to
// standard output as plain lines, or nowhere when quiet; its warnings (cut
// ranges, projection messages, lines written as read) go to standard error,
// quiet or not. An answer refused stops the run with the lines that say why
// and the flag it came from.
class FlagConsole : public Console {
 public:
  struct Answer {
    std::string text;
    std::string flag;  // "--tolerance"
  };

  FlagConsole(std::vector<Answer> answers, bool quiet) : answers_(std::move(answers)), quiet_(quiet) {}
  ~FlagConsole() override { Flush(); }

  // A move to another place starts a new line, as the plain transcript does.
  void MoveCursor(int row, int column) override;
  void ClearScreen() override { MoveCursor(1, 1); }
  void Print(std::string_view text) override;
  void EndLine() override;
  std::optional<std::string> ReadLine(std::string_view prompt) override;
  void PauseOrKey(int) override {}
  void WaitKey() override {}
  void Flush() override;
  bool ShowsDialogue() const override { return false; }
  void RefuseAnswer(std::string_view prompt, std::string_view answer,
                    std::initializer_list<std::string_view> lines) override;
  Console& Warnings() override { return warnings_; }

 private:
  // Plain lines on standard error, each written as it ends.
  class ErrorLines : public Console {
   public:
    void MoveCursor(int, int) override {
      if (!line_.empty()) EndLine();
    }
    void ClearScreen() override { MoveCursor(1, 1); }
    void Print(std::string_view text) override { line_ += text; }
    void EndLine() override;
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void PauseOrKey(int) override {}
    void WaitKey() override {}
    bool ShowsDialogue() const override { return false; }

   private:
    std::string line_;
  };

  std::vector<Answer> answers_;
  std::size_t next_ = 0;
  bool quiet_;
  std::string output_;
  bool line_started_ = false;
  ErrorLines warnings_;
};

}  // namespace platform
