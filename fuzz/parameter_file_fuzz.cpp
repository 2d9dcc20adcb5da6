// The projection-parameter file reader over a file made of the fuzzer's
// bytes, and the item reader under it read to its end.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/failure.h"
#include "platform/memory_console.h"
#include "platform/text_items.h"
#include "projlib/projection_parameters.h"

namespace {

constexpr double kUntouched = 12345.678;

void ReadParameters(const std::string& contents) {
  platform::TextItemReader file("P.PRM", contents);
  platform::MemoryConsole console;
  int code = 1;
  projlib::ProjectionParameters parameters;
  for (int slot = 1; slot <= projlib::ProjectionParameters::kSlots; ++slot) parameters[slot] = kUntouched;
  try {
    projlib::ReadProjectionParameters(file, console, code, parameters);
  } catch (const platform::RunFailure&) {
    return;  // a file that ends early or holds a word where a number belongs
  }
  FUZZ_CHECK(code >= -32768 && code <= 32767);
  const bool valid = code >= 1 && code <= 8;
  if (valid) {
    FUZZ_CHECK(console.Output().empty() && console.Waits() == 0);
  } else {
    FUZZ_CHECK(console.Output().find("INVALID PROJECTION - HIT ANY KEY TO CONTINUE") != std::string::npos);
    FUZZ_CHECK(console.Waits() == 1);
    for (int slot = 3; slot <= 8; ++slot) FUZZ_CHECK(parameters[slot] == 0.0);
  }
  if (code != 7) FUZZ_CHECK(parameters[9] == kUntouched);
  for (int slot = 1; slot <= 2; ++slot) FUZZ_CHECK(std::isfinite(parameters[slot]));
}

// Every item ends at a separator or at the end of the file, so a file has at
// most one item more than it has commas and line ends, whether blank lines
// are skipped or read as empty items.
void ReadAllItems(const std::string& contents, platform::TextItemReader::BlankLine blank_line) {
  std::size_t separators = 0;
  for (char c : contents) separators += c == ',' || c == '\n' || c == '\r';
  platform::TextItemReader file("P.PRM", contents);
  std::size_t items = 0;
  try {
    for (;;) {
      const std::string item = file.NextText(blank_line);
      FUZZ_CHECK(item.size() <= contents.size());
      FUZZ_CHECK(++items <= separators + 1);
    }
  } catch (const platform::RunFailure&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string contents(reinterpret_cast<const char*>(data), size);
  ReadParameters(contents);
  ReadAllItems(contents, platform::TextItemReader::BlankLine::kSkipped);
  ReadAllItems(contents, platform::TextItemReader::BlankLine::kEmptyItem);
  return 0;
}
