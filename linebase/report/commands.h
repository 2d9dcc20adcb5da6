#pragma once

// The commands that tell what a filter run did, compare, and what it would
// do, preview (callable from tests, as those of bases/commands.h); and the
// distance between neighbouring points of a map base that info tells.

#include <ostream>
#include <string>

#include "linebase/bases/options.h"
#include "linebase/report/options.h"
#include "platform/files.h"

namespace linebase {

void Compare(platform::FileSystem& files, const std::string& before, const std::string& after,
             const CompareOptions& options, std::ostream& out);

// The points the filter of the base's variant keeps at each tolerance, per
// code and in all, and the largest deviation of those it drops, as compare
// would measure it; nothing is written. The same per-line work as the
// filters, on all cores.
void Preview(platform::FileSystem& files, const std::string& base, const PreviewOptions& options,
             std::ostream& out);

// The lengths in metres of steps between positions on WGS 84 geodesics, as
// compare measures a map base's deviations, on all cores.
MapDistance Wgs84Distance();

}  // namespace linebase
