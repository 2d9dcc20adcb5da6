// The number replies of the console: one reply parsed as a single and as a
// double, and the bytes split into lines typed at a number prompt.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/memory_console.h"

namespace {

bool SameValue(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

void ParseOneReply(const std::string& reply) {
  const std::optional<float> single = platform::ParseSingleReply(reply);
  const std::optional<double> value = platform::ParseDoubleReply(reply);
  if (single) FUZZ_CHECK(std::isfinite(*single));
  if (value) FUZZ_CHECK(std::isfinite(*value));
  // The same grammar for both; a single's range lies within a double's.
  if (single) FUZZ_CHECK(value.has_value());
  if (value && std::fabs(*value) <= 3e38) {
    FUZZ_CHECK(single.has_value());
    // Rounded once from the decimal, a single lies within one step of the
    // double rounded to single.
    const float near = static_cast<float>(*value);
    FUZZ_CHECK(*single == near || *single == std::nextafter(near, std::numeric_limits<float>::infinity()) ||
               *single == std::nextafter(near, -std::numeric_limits<float>::infinity()));
  }
  // Blanks around a reply are no part of it.
  FUZZ_CHECK(SameValue(platform::ParseDoubleReply(" \t" + reply + "\t "), value));
}

// Lines typed at a number prompt: each refused one prints "Redo from start"
// and the prompt is asked again; the end of input ends the asking. Piped in,
// the first refused line stops the asking.
void TypeAtPrompt(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::size_t accepted = 0;
  for (const std::string& line : lines) accepted += platform::ParseSingleReply(line).has_value();

  platform::MemoryConsole console(lines);
  console.TypeAnswers();
  std::size_t read = 0;
  while (const std::optional<float> value = console.ReadSingleOrEnd("N: ")) {
    FUZZ_CHECK(std::isfinite(*value));
    ++read;
  }
  FUZZ_CHECK(read == accepted);
  FUZZ_CHECK(console.RepliesLeft() == 0);
  // Each reply is echoed after its prompt, on a line of its own that starts
  // with the prompt: a refusal is the line after it.
  std::size_t redo = 0;
  for (std::size_t at = console.Output().find("\nRedo from start\n"); at != std::string::npos;
       at = console.Output().find("\nRedo from start\n", at + 1)) {
    ++redo;
  }
  FUZZ_CHECK(redo == lines.size() - accepted);
  bool stopped = false;
  try {
    console.ReadDouble("N: ");
  } catch (const platform::RunFailure&) {
    stopped = true;
  }
  FUZZ_CHECK(stopped);

  platform::MemoryConsole piped(lines);
  std::size_t accepted_first = 0;
  while (accepted_first < lines.size() && platform::ParseSingleReply(lines[accepted_first])) ++accepted_first;
  std::size_t taken = 0;
  bool refused = false;
  try {
    while (piped.ReadSingleOrEnd("N: ")) ++taken;
  } catch (const platform::AnswerRefused&) {
    refused = true;
  }
  FUZZ_CHECK(taken == accepted_first);
  FUZZ_CHECK(refused == (accepted_first < lines.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParseOneReply(text);
  TypeAtPrompt(text);
  return 0;
}
