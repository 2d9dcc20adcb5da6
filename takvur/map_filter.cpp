#include "takvur/map_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "core/line_data_base.h"
#include "core/line_kind.h"
#include "core/map_position.h"
#include "platform/memory_console.h"
#include "platform/quoted_text.h"
#include "platform/text_items.h"
#include "projlib/projection_description.h"
#include "projlib/projection_parameters.h"

namespace takvur {
namespace {

constexpr std::string_view kParameterPrompt = "ENTER FILENAME OF PROJECTION PARAMETERS: ";
constexpr std::string_view kOpenFailed = "AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE";
constexpr std::string_view kReentry = "RETURNING TO ALLOW RE-ENTRY.";

// The console's texts are upper case.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The projection set up, the unit of its axes and what the tolerance is
// measured in: "TRANSVERSE MERCATOR, AXES IN KILOMETRES: THE TOLERANCE IS IN
// METRES".
std::string ProjectionEcho(int code, const projlib::ProjectionParameters& parameters) {
  std::string unit;
  switch (projlib::UnitOfAxes(parameters)) {
    case projlib::AxesUnit::kKilometres:
      unit = "AXES IN KILOMETRES: THE TOLERANCE IS IN METRES";
      break;
    case projlib::AxesUnit::kMetres:
      unit = "AXES IN METRES: THE TOLERANCE IS IN MILLIMETRES";
      break;
    case projlib::AxesUnit::kOther:
      unit = "AXES OF " + platform::NumberDigits(parameters[1]) +
             ": THE TOLERANCE IS IN THOUSANDTHS OF THEIR UNIT";
      break;
  }
  return Upper(projlib::ProjectionName(code)) + ", " + unit;
}

// The latitudes and longitudes of points, as a box.
struct Extent {
  double south = 0, north = 0, west = 0, east = 0;
  bool empty = true;

  void Add(double latitude, double longitude) {
    if (empty) {
      south = north = latitude;
      west = east = longitude;
      empty = false;
      return;
    }
    south = std::min(south, latitude);
    north = std::max(north, latitude);
    west = std::min(west, longitude);
    east = std::max(east, longitude);
  }
  std::string Text() const {
    return projlib::LatitudeText(south) + " TO " + projlib::LatitudeText(north) + ", " +
           projlib::LongitudeText(west) + " TO " + projlib::LongitudeText(east);
  }
};

}  // namespace

frame::FilterTexts MapFilter::Texts() const {
  return {"takvur",
          "   T  A  K  V  U  R",
          "ENTER KELVO INPUT DATA BASE: ",
          "ENTER KELVO OUTPUT DATA BASE: ",
          "IS A DRAWING DATA BASE: USE BORVEN",
          "LINES WRITTEN AS READ: THE PROJECTION DOES NOT HOLD THERE",
          "thousandths of the axes' unit (km: metres)"};
}

std::optional<frame::AnswerFlag> MapFilter::FlagBeforeTolerance() const {
  return frame::AnswerFlag{"-p,--projection", "FILE", "the projection parameter file"};
}

void MapFilter::AskBeforeTolerance(platform::Console& console, platform::FileSystem& files) {
  for (;;) {
    const std::string name = console.ReadText(kParameterPrompt);
    std::string reason;
    std::optional<std::string> contents = files.ReadTextFile(name, &reason);
    if (!contents) {
      const std::string failure =
          reason + ": " + (name.empty() ? "(empty name)" : platform::QuotedText(name));
      console.RefuseAnswer(kParameterPrompt, name, {failure, kOpenFailed, kReentry});
      continue;
    }
    platform::TextItemReader file(name, std::move(*contents));
    const bool known =
        projlib::ReadProjectionParameters(file, console, projection_code_, projection_parameters_);
    // Set up now, with its messages, so that no run goes on with a projection
    // that cannot transform.
    projlib::ProjectionModule module(console);
    int previous_projection_code = 0;
    if (known && module.Prepare(previous_projection_code, projection_code_, projection_parameters_)) {
      console.PrintLine(ProjectionEcho(projection_code_, projection_parameters_));
      return;
    }
    // The message of an unknown code stands on row 25.
    if (!known) console.EndLine();
    console.RefuseAnswer(kParameterPrompt, name, {kOpenFailed, kReentry});
  }
}

std::unique_ptr<frame::LineWork<double>> MapFilter::MakeLineWork(platform::Console& console,
                                                                 const core::LineThreads& threads) {
  return std::make_unique<MapLineWork>(console, threads, projection_code_, projection_parameters_, run_);
}

void MapFilter::BeforePass(platform::Console& warnings, core::LineDataBase<double>& input, std::int64_t lines,
                           float selected_code) {
  // The messages of a failed step are the pass's to show, on its line.
  platform::MemoryConsole quiet;
  projlib::ProjectionModule module(quiet);
  int previous_projection_code = 0;
  module.Prepare(previous_projection_code, projection_code_, projection_parameters_);
  // A point forward, scaled as the thinning scales it, and back, as the
  // work on a line takes it.
  const auto comes_back = [&](const core::CoordinatePair<double>& point) {
    projlib::GeographicPoint geographic(point.second, point.first);
    projlib::PlanePoint plane;
    bool done = module.ProjectPoint(geographic, plane, previous_projection_code, projection_code_,
                                    projlib::kForward, projection_parameters_);
    const double x = plane[1] * kPlaneScale;
    const double y = plane[2] * kPlaneScale;
    plane[1] = x / kPlaneScale;
    plane[2] = y / kPlaneScale;
    done &= module.ProjectPoint(geographic, plane, previous_projection_code, projection_code_,
                                projlib::kInverse, projection_parameters_);
    return done && std::isfinite(x) && std::isfinite(y) &&
           core::SameMapPoint({geographic[2], geographic[1]}, {point.first, point.second});
  };
  std::int64_t count = 0;
  Extent ends;
  for (std::int64_t i = 1; i <= lines; ++i) {
    const core::LineIndexRecord record = input.ReadLineIndex(static_cast<float>(i));
    if (!frame::SelectsCode(selected_code, record.LineCode) ||
        core::KindOfCode(record.LineCode) == core::LineKind::kCopied ||
        core::ClassifyPointRange(record) != core::LineState::kRead) {
      continue;
    }
    const auto line_ends = input.ReadLineEnds(record);
    if (!line_ends || (comes_back((*line_ends)[0]) && comes_back((*line_ends)[1]))) continue;
    ++count;
    for (const core::CoordinatePair<double>& end : *line_ends) ends.Add(end.first, end.second);
  }
  if (count == 0) return;
  warnings.PrintNumber(static_cast<double>(count));
  warnings.PrintLine("LINES WILL BE WRITTEN AS READ: THE PROJECTION DOES NOT HOLD AT THEIR ENDS");
  warnings.PrintLine("THEIR ENDS: " + ends.Text());
  warnings.PrintLine(Upper(projlib::ProjectionName(projection_code_) + ": " +
                           projlib::ProjectionCentre(projection_code_, projection_parameters_)));
}

MapLineWork::MapLineWork(platform::Console& console, const core::LineThreads& threads, int projection_code,
                         const projlib::ProjectionParameters& parameters, MapRunState& run)
    : work_(console, threads),
      projection_(console),
      projection_code_(projection_code),
      projection_parameters_(parameters),
      run_(run) {
  projection_.Prepare(previous_projection_code_, projection_code_, projection_parameters_);
}

MapLineWork::Result MapLineWork::TreatLine(core::LineKind kind, core::LineBuffer<double>& line,
                                           const std::uint8_t* records, double squared_tolerance) {
  // Latitude in first, longitude in second.
  const std::int32_t count = line.count;
  called_ = count > 0;
  took_plane_point_ = false;
  plane_point_before_ = plane_point_;

  // Every call is made, whatever an earlier one gave; only what is written
  // depends on whether all of them succeeded and came back.
  bool projected = true;
  bool finite = true;
  for (std::int32_t k = 0; k < count; ++k) {
    geographic_point_[1] = line.second[k];
    geographic_point_[2] = line.first[k];
    const bool done = projection_.ProjectPoint(geographic_point_, plane_point_, previous_projection_code_,
                                               projection_code_, projlib::kForward, projection_parameters_);
    if (k == 0 && !done) took_plane_point_ = true;
    projected &= done;
    line.first[k] = plane_point_[1] * kPlaneScale;
    line.second[k] = plane_point_[2] * kPlaneScale;
    finite &= std::isfinite(line.first[k]) && std::isfinite(line.second[k]);
  }

  core::ThinByKind(kind, line, squared_tolerance, work_);

  // Each kept point, back through the inverse, is compared with the point as
  // read that it was projected from, and written on its side of the date
  // line.
  const std::int32_t* kept = work_.KeptIndices();
  bool back = true;
  for (std::int32_t k = 0; k < line.count; ++k) {
    plane_point_[1] = line.first[k] / kPlaneScale;
    plane_point_[2] = line.second[k] / kPlaneScale;
    projected &= projection_.ProjectPoint(geographic_point_, plane_point_, previous_projection_code_,
                                          projection_code_, projlib::kInverse, projection_parameters_);
    const core::CoordinatePair<double> read = core::LineDataBase<double>::DecodePointRecord(
        records + static_cast<std::size_t>(kept[k]) * core::LineDataBase<double>::kPointRecordLength);
    line.first[k] = geographic_point_[2];
    line.second[k] = core::LongitudeBeside(geographic_point_[1], read.second);
    back &= core::SameMapPoint({line.first[k], line.second[k]}, {read.first, read.second});
  }

  // A failed projection would leave a neighbour's position, or radians, in
  // the line, and a projection that does not hold there would move its
  // points: such a line is written as it was read.
  if (!projected) return Result::kWrittenAsRead;
  return finite && back ? Result::kTreated : Result::kNotHolding;
}

bool MapLineWork::Settle(platform::Console&) {
  if (!called_) return true;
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
