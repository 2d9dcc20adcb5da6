/*
 * Plays back the flag answers in order and gathers printed text in output_, which goes to standard
 * output at each line end. Warnings take a separate path through ErrorLines, which does not
 * consult quiet_.
 */
#include "platform/flag_console.h"

#include <cstdio>

#include "platform/failure.h"
#include "platform/quoted_text.h"
#include "platform/standard_output.h"

namespace platform {

void FlagConsole::MoveCursor(int, int) {
  if (line_started_) EndLine();
}

void FlagConsole::Print(std::string_view text) {
  // Empty text does not start a line, so a later MoveCursor adds no line end for it.
  if (text.empty()) return;
  if (!quiet_) output_ += text;
  line_started_ = true;
}

void FlagConsole::EndLine() {
  if (!quiet_) output_ += '\n';
  line_started_ = false;
  // A line at a time: a long run shows its lines as they come.
  Flush();
}

void FlagConsole::Flush() {
  WriteToStandardOutput(output_);
  output_.clear();
}

void FlagConsole::ErrorLines::EndLine() {
  line_ += '\n';
  std::fwrite(line_.data(), 1, line_.size(), stderr);
  std::fflush(stderr);
  line_.clear();
}

std::optional<std::string> FlagConsole::ReadLine(std::string_view) {
  if (next_ >= answers_.size()) return std::nullopt;
  return answers_[next_++].text;
}

void FlagConsole::RefuseAnswer(std::string_view, std::string_view answer,
                               std::initializer_list<std::string_view> lines) {
  std::string report;
  for (const std::string_view line : lines) report += std::string(line) + "\n";
  // ReadLine has already moved next_ past the refused answer: after the first one next_ is 1 and
  // the flag is that of answers_[0].
  const std::string flag = next_ > 0 ? answers_[next_ - 1].flag : std::string();
  throw AnswerRefused(report + "Answer refused at " + flag + ": \"" + QuotedText(answer) + "\"");
}

}  // namespace platform
