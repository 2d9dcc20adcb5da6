#pragma once

// An existing line data base opened for reading only: its two files found
// (never created), its variant told or forced, its lines read one at a time
// as the filters read them.

#include <cstdint>
#include <optional>
#include <string>

#include "core/line_data_base.h"
#include "linebase/bases/text_output.h"
#include "platform/files.h"

namespace linebase {

struct BaseLocation {
  std::string name;  // the base name, without .NDX / .LSF
  std::string index_path;
  std::string point_path;
  std::uint64_t index_bytes = 0;
  std::uint64_t point_bytes = 0;
};

// The base's name without the folders before it ("COAST" for data/COAST):
// the name an export and a GIS layer give it.
std::string ShortName(const BaseLocation& location);

// The base named BASE (or BASE.NDX / BASE.LSF); both files must exist and be
// regular files. Creates nothing.
BaseLocation LocateInputBase(platform::FileSystem& files, const std::string& given);

// Refuses an output file that is, after its links, a file of the input base:
// writing it would destroy the base being read.
void RefuseWritingOver(platform::FileSystem& files, const BaseLocation& input, const std::string& output);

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
VariantChoice ChooseVariant(platform::FileSystem& files, const BaseLocation& location,
                            std::optional<Variant> forced);

std::string_view VariantName(Variant variant);  // "drawing" / "map"

// A line as the filters read it: its index record, how its point range
// reads, and the points read (in stored order).
template <typename T>
struct Line : core::LineBuffer<T> {
  std::int64_t number = 0;
  core::LineIndexRecord record;
  core::LineState state = core::LineState::kRead;
  core::LinePointsRead read;
};

template <typename T>
class InputBase {
 public:
  static constexpr std::size_t kPointRecordLength = core::LineDataBase<T>::kPointRecordLength;

  InputBase(platform::FileSystem& files, const BaseLocation& location)
      : location_(location),
        base_(files, location.name, core::LineDataBase<T>::Use::kInput),
        headers_(base_.ReadBaseHeaders()) {}

  const BaseLocation& Location() const { return location_; }
  const core::BaseHeaders<T>& Headers() const { return headers_; }
  std::int64_t LineRecordsPresent() const { return base_.LineRecordsPresent(); }
  std::int64_t PointRecordsPresent() const { return base_.PointRecordsPresent(); }

  // The lines a pass of the filters visits are 1 ... LinesToVisit().
  std::int64_t LinesToVisit() const { return base_.LinesToVisit(headers_.LineCount); }

  // The index record of line number (from 1) alone.
  core::LineIndexRecord ReadRecord(std::int64_t number) {
    return base_.ReadLineIndex(static_cast<float>(number));
  }

  // Line number (from 1) with its points, read as the filters read them; a
  // line whose range the filters do not read gets no points.
  void ReadLine(std::int64_t number, Line<T>& line) {
    line.number = number;
    line.record = ReadRecord(number);
    line.state = core::ClassifyPointRange(line.record);
    line.read = core::LinePointsRead{};
    line.count = 0;
    if (line.state == core::LineState::kRead) line.read = base_.ReadLinePoints(line.record, line);
  }

 private:
  BaseLocation location_;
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
