#pragma once

// The command that draws bases on a page: view (callable from tests, as
// those of bases/commands.h).

#include <optional>
#include <ostream>
#include <string>

#include "linebase/report/options.h"
#include "platform/files.h"

namespace linebase {

// The page OUT.html that draws BEFORE, or BEFORE and AFTER over it with the
// report of compare beside them. With reading.ellipsoid or .projection, after
// is given.
void View(platform::FileSystem& files, const std::string& before, const std::optional<std::string>& after,
          const std::string& page, const RunReading& reading, std::ostream& out);

}  // namespace linebase
