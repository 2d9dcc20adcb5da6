#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace linebase {

// Runs one linebase command line (the arguments after the program name) on
// the files of the file system: reports on out, messages on err. Returns the
// exit status: 0 when the command did its work, 1 after an error.
int Run(const std::vector<std::string>& arguments, platform::FileSystem& files, std::ostream& out,
        std::ostream& err);

}  // namespace linebase
