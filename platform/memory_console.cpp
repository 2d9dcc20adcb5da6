/*
 * Hands out the listed replies in order; past the last, only the prompt prints.
 */
#include "platform/memory_console.h"

namespace platform {

std::optional<std::string> MemoryConsole::ReadLine(std::string_view prompt) {
  Print(prompt);
  if (next_ >= replies_.size()) return std::nullopt;
  PrintLine(replies_[next_]);
  return replies_[next_++];
}

}  // namespace platform
