// linebase import of a CSV file made of the fuzzer's bytes: a byte choosing
// the variant and --code, then the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/linebase_import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::ByteSource source(data, size);
  const linebase::ImportOptions options = linebase_fuzz::OptionsOf(source.Byte());
  const fuzz_support::Bytes file = source.Rest();
  platform::MemoryFileSystem files;
  files.Put("in.csv", file);
  linebase_fuzz::ImportAndCheck(files, "in.csv", options);
  return 0;
}
