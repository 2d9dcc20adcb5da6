#include <iostream>
#include <string>
#include <vector>

#include "linebase/cli/linebase.h"
#include "platform/posix_files.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  platform::PosixFileSystem files;
  return linebase::Run(arguments, files, std::cout, std::cerr);
}
