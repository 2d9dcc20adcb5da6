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
};

RunBases LocateRunBases(platform::FileSystem& files, const std::string& before, const std::string& after,
                        const RunReading& reading, std::string_view command);

}  // namespace linebase
