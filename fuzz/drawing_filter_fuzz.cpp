// A whole BORVEN run in memory over a drawing base made of the fuzzer's
// bytes: one byte picks the dialogue, then a 16-bit length, the index file
// and the point file.

#include <cstddef>
#include <cstdint>

#include "borven/drawing_filter.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::ByteSource source(data, size);
  const auto& dialogues = fuzz_support::Dialogues();
  const fuzz_support::Dialogue& dialogue = dialogues[source.Byte() % dialogues.size()];
  const fuzz_support::InputBase base = fuzz_support::TakeBase(source);

  platform::MemoryConsole console(fuzz_support::Replies({"IN", "OUT"}, dialogue));
  platform::MemoryFileSystem files;
  borven::DrawingFilter program;
  fuzz_support::RunAndCheck(program, console, files, base, dialogue);
  return 0;
}
