#pragma once

// The readers of linebase import: GeoJSON and CSV into a BaseBuilder.

#include <cstdint>
#include <istream>
#include <string>

#include "linebase/base_builder.h"
#include "linebase/commands.h"

namespace linebase {

struct ImportReport {
  // Positions with a third (height) or further coordinate, which a base
  // cannot hold.
  std::int64_t extra_dimensions = 0;
};

template <typename T>
void ReadGeoJson(std::istream& in, const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder,
                 ImportReport& report);

template <typename T>
void ReadCsv(std::istream& in, const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder,
             ImportReport& report);

// The header block and control points given by --header-block and
// --control-points, over those the input carried.
template <typename T>
void ApplyHeaderOptions(const ImportOptions& options, core::BaseHeaders<T>& headers);

}  // namespace linebase
