#include <iostream>
#include <string>
#include <vector>

#include "linebase/cli/linebase.h"
#include "platform/interruption.h"
#include "platform/posix_files.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Ctrl-C and the other ending signals remove the partial files (and GDAL's
  // folder) and end with 128 + the signal; a write past the file size limit
  // fails with its message; a reader of the report that has read enough (head)
  // ends the run as quietly as before.
  platform::EndRunOnInterruption("linebase: INTERRUPTED\n", platform::BrokenPipe::kEndsTheRunQuietly);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  platform::PosixFileSystem files;
  return linebase::Run(arguments, files, std::cout, std::cerr);
}
