#pragma once

// An existing line data base opened for reading only: its two files found
// (never created), its variant told or forced, its lines read one at a time
// as the filters read them.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/line_data_base.h"
#include "linebase/text_output.h"
#include "platform/posix_files.h"

namespace linebase {

struct BaseLocation {
  std::string name;  // the base name, without .NDX / .LSF
  std::string index_path;
  std::string point_path;
  std::uint64_t index_bytes = 0;
  std::uint64_t point_bytes = 0;
};

// The base named BASE (or BASE.NDX / BASE.LSF); both files must exist and be
// regular files. Creates nothing.
BaseLocation LocateInputBase(const std::string& given);

// A base name for an output base given as BASE, BASE.NDX or BASE.LSF.
std::string OutputBaseName(const std::string& given);

struct VariantChoice {
  Variant variant;
  std::string reason;  // how it was told, for info
};

// The variant forced by --map / --drawing, or told from the length of the
// point file: a length that is a multiple of 8 but not of 16 is a drawing
// base; one that is a multiple of 16 is matched against PointRecordsUsed and
// the highest LastPoint of the index. Fails when nothing tells.
VariantChoice ChooseVariant(const BaseLocation& location, std::optional<Variant> forced);

std::string_view VariantName(Variant variant);  // "drawing" / "map"

// How a line's points could be read.
enum class LineState {
  kRead,         // read, possibly cut at the end of the point file
  kNonPositive,  // FirstPoint or LastPoint not above 0: the filters skip it
  kRecordZero,   // FirstPoint rounds to record 0: the filters stop on it
  kReversed,     // LastPoint < FirstPoint: no points
};

template <typename T>
struct Line {
  std::int64_t number = 0;
  core::LineIndexRecord record;
  LineState state = LineState::kRead;
  core::LinePointsRead read;
  std::vector<T> first;   // x, or latitude
  std::vector<T> second;  // y, or longitude
  std::int32_t count = 0;
};

template <typename T>
class InputBase {
 public:
  static constexpr std::size_t kPointRecordLength = core::LineDataBase<T>::kPointRecordLength;

  explicit InputBase(const BaseLocation& location)
      : location_(location),
        base_(files_, location.name, core::LineDataBase<T>::Use::kInput),
        headers_(base_.ReadBaseHeaders()) {}

  const BaseLocation& Location() const { return location_; }
  const core::BaseHeaders<T>& Headers() const { return headers_; }
  std::int64_t LineRecordsPresent() const { return base_.LineRecordsPresent(); }
  std::int64_t PointRecordsPresent() const { return base_.PointRecordsPresent(); }

  // The lines a pass of the filters visits: 1 ... LineCount, but no further
  // than the last line record present.
  std::int64_t LinesToVisit() const {
    const float count = headers_.LineCount;
    if (!(count >= 1.0f)) return 0;
    const double whole = std::floor(static_cast<double>(std::min(count, core::kLargestExactRecord - 1.0f)));
    return std::min(static_cast<std::int64_t>(whole), base_.LineRecordsPresent());
  }

  // Line number (from 1) with its points, read as the filters read them.
  void ReadLine(std::int64_t number, Line<T>& line) {
    line.number = number;
    line.record = base_.ReadLineIndex(static_cast<float>(number));
    line.read = core::LinePointsRead{};
    line.count = 0;
    const core::LineIndexRecord& record = line.record;
    if (!(record.FirstPoint > 0.0f && record.LastPoint > 0.0f)) {
      line.state = LineState::kNonPositive;
    } else if (record.LastPoint < record.FirstPoint) {
      line.state = LineState::kReversed;
    } else if (std::nearbyint(record.FirstPoint) < 1.0f) {
      line.state = LineState::kRecordZero;
    } else {
      line.state = LineState::kRead;
      line.read = base_.ReadLinePoints(record, line.first, line.second);
      line.count = line.read.count;
    }
  }

 private:
  BaseLocation location_;
  platform::PosixFileSystem files_;
  core::LineDataBase<T> base_;
  core::BaseHeaders<T> headers_;
};

// Calls body.template operator()<T>() with T = float for drawing bases and
// double for map bases.
template <typename Body>
decltype(auto) WithCoordinateType(Variant variant, Body&& body) {
  if (variant == Variant::kMap) return body.template operator()<double>();
  return body.template operator()<float>();
}

template <typename T>
constexpr Variant VariantOf() {
  return sizeof(T) == sizeof(double) ? Variant::kMap : Variant::kDrawing;
}

}  // namespace linebase
