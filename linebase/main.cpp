/*
 * Hands the arguments after the program name to linebase::Run and exits with its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "linebase/linebase.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return linebase::Run(arguments, std::cout, std::cerr);
}
