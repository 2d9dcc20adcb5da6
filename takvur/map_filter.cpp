#include "takvur/map_filter.h"

#include <cmath>
#include <cstring>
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
}

std::unique_ptr<frame::LineWork<double>> MapFilter::MakeLineWork(platform::Console& console,
                                                                 const core::LineThreads& threads) {
  if (!initialised_) {
    // What the first call of the run prints when it initialises the
    // projection; every work prepares its own module the same way.
    projlib::ProjectionModule module(initialisation_);
    int previous_projection_code = 0;
    module.Prepare(previous_projection_code, projection_code_, projection_parameters_);
    initialised_ = true;
  }
  return std::make_unique<MapLineWork>(console, threads, projection_code_, projection_parameters_, initialisation_,
                                       run_);
}

MapLineWork::MapLineWork(platform::Console& console, const core::LineThreads& threads, int projection_code,
                         const projlib::ProjectionParameters& parameters,
                         const platform::RecordingConsole& initialisation, MapRunState& run)
    : work_(console, threads),
      projection_(console),
      projection_code_(projection_code),
      projection_parameters_(parameters),
      initialisation_(initialisation),
      run_(run) {
  // Its console lines are those of initialisation; the frame clears the
  // console before each line.
  projection_.Prepare(previous_projection_code_, projection_code_, projection_parameters_);
}

MapLineWork::Result MapLineWork::TreatLine(core::LineKind kind, core::LineBuffer<double>& line,
                                           double squared_tolerance) {
  // Latitude in first, longitude in second.
  const std::int32_t count = line.count;
  called_ = count > 0;
  took_plane_point_ = false;
  plane_point_before_ = plane_point_;

  // Every call is made, whatever an earlier one gave; only what is written
  // depends on whether all of them succeeded.
  bool clean = true;
  for (std::int32_t k = 0; k < count; ++k) {
    geographic_point_[1] = line.second[k];
    geographic_point_[2] = line.first[k];
    const bool projected = projection_.ProjectPoint(geographic_point_, plane_point_, previous_projection_code_,
                                                    projection_code_, projlib::kForward, projection_parameters_);
    if (k == 0 && !projected) took_plane_point_ = true;
    clean &= projected;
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
  return clean ? Result::kTreated : Result::kWrittenAsRead;
}

bool MapLineWork::Settle(platform::Console& console) {
  if (!called_) return true;
  if (!run_.initialisation_shown) {
    initialisation_.ShowOn(console);
    run_.initialisation_shown = true;
  }
  const auto same = [](const projlib::PlanePoint& a, const projlib::PlanePoint& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  if (took_plane_point_ && !same(plane_point_before_, run_.plane_point)) {
    plane_point_ = run_.plane_point;
    return false;
  }
  run_.plane_point = plane_point_;
  return true;
}

}  // namespace takvur
