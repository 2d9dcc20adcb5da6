#pragma once

// The command that tells what a filter run did: compare (callable from
// tests, as those of bases/commands.h).

#include <ostream>
#include <string>

#include "linebase/report/options.h"
#include "platform/files.h"

namespace linebase {

void Compare(platform::FileSystem& files, const std::string& before, const std::string& after,
             const CompareOptions& options, std::ostream& out);

}  // namespace linebase
