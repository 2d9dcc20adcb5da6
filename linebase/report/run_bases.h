#pragma once

// The two bases of a filter run, as compare and view read them.

#include <string>
#include <string_view>

#include "linebase/bases/input_base.h"
#include "linebase/report/options.h"
#include "linebase/report/quality_report.h"

namespace linebase {

// BEFORE and AFTER, of one variant, and the ellipsoid the report measures a
// map base's deviations on: WGS 84, or the axes reading names. command
// names the command in the messages.
struct RunBases {
  BaseLocation before;
  BaseLocation after;
  Variant variant = Variant::kDrawing;
  ReportEllipsoid ellipsoid;
  // The run's tolerance in the unit of the deviations: a drawing base's as
  // given; a map base's, given in thousandths of the unit of the axes as
  // takvur takes it, divided by 1000 on the axes of --ellipsoid or
  // --projection, and taken as metres on WGS 84 (as takvur's with axes in
  // kilometres). Its size: the thinning acts on |T| as on T.
  std::optional<double> tolerance;
};

RunBases LocateRunBases(platform::FileSystem& files, const std::string& before, const std::string& after,
                        const RunReading& reading, std::string_view command);

}  // namespace linebase
