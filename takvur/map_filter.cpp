#include "takvur/map_filter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/text_items.h"
#include "projlib/projection_parameters.h"

namespace takvur {
namespace {

// Factor between the plane unit of the projection and the unit of the
// thinning.
constexpr double kPlaneScale = 1000.0;

constexpr std::string_view kParameterPrompt = "ENTER FILENAME OF PROJECTION PARAMETERS: ";
constexpr std::string_view kOpenFailed = "AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE";
constexpr std::string_view kReentry = "RETURNING TO ALLOW RE-ENTRY.";

}  // namespace

MapFilter::MapFilter(platform::Console& console) : work_(console), projection_(console) {}

frame::FilterTexts MapFilter::Texts() const {
  return {"   T  A  K  V  U  R", "ENTER KELVO INPUT DATA BASE: ", "ENTER KELVO OUTPUT DATA BASE: "};
}

void MapFilter::AskBeforeTolerance(platform::Console& console, platform::FileSystem& files) {
  std::string name;
  std::optional<std::string> contents;
  for (;;) {
    name = console.ReadText(kParameterPrompt);
    contents = files.ReadTextFile(name);
    if (contents) break;
    console.PrintLine(kOpenFailed);
    console.PrintLine(kReentry);
  }
  platform::TextItemReader file(name, std::move(*contents));
  projlib::ReadProjectionParameters(file, console, projection_code_, projection_parameters_);
  previous_projection_code_ = 0;
}

void MapFilter::TreatLine(core::LineKind kind, core::LineBuffer<double>& line, double squared_tolerance) {
  // Latitude in first, longitude in second.
  const std::int32_t count = line.count;
  original_first_.assign(line.first.begin(), line.first.begin() + count);
  original_second_.assign(line.second.begin(), line.second.begin() + count);

  // Every call is made, whatever an earlier one gave; only what is written
  // depends on whether all of them succeeded.
  bool clean = true;
  for (std::int32_t k = 0; k < count; ++k) {
    geographic_point_[1] = line.second[k];
    geographic_point_[2] = line.first[k];
    clean &= projection_.ProjectPoint(geographic_point_, plane_point_, previous_projection_code_, projection_code_,
                                      projlib::kForward, projection_parameters_);
    line.first[k] = plane_point_[1] * kPlaneScale;
    line.second[k] = plane_point_[2] * kPlaneScale;
    clean &= std::isfinite(line.first[k]) && std::isfinite(line.second[k]);
  }

  core::ThinByKind(kind, line, squared_tolerance, work_);

  for (std::int32_t k = 0; k < line.count; ++k) {
    plane_point_[1] = line.first[k] / kPlaneScale;
    plane_point_[2] = line.second[k] / kPlaneScale;
    clean &= projection_.ProjectPoint(geographic_point_, plane_point_, previous_projection_code_, projection_code_,
                                      projlib::kInverse, projection_parameters_);
    line.first[k] = geographic_point_[2];
    line.second[k] = geographic_point_[1];
    clean &= std::isfinite(line.first[k]) && std::isfinite(line.second[k]);
  }

  // A failed projection would leave a neighbour's position, or radians, in
  // the line: such a line is written as it was read.
  if (!clean) {
    std::copy(original_first_.begin(), original_first_.end(), line.first.begin());
    std::copy(original_second_.begin(), original_second_.end(), line.second.begin());
    line.count = count;
  }
}

}  // namespace takvur
