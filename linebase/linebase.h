#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace linebase {

// Runs one linebase command line (the arguments after the program name):
// reports on out, messages on err. Returns the exit status: 0 when the
// command did its work, 1 after an error.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace linebase
