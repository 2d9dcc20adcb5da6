#pragma once

// What one pass over a base finds: lines and points per code and per kind,
// the bounding box of the points (x, y: longitude, latitude in a map base),
// and the lines whose records do not fit the files.

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/line_kind.h"
#include "core/map_position.h"
#include "linebase/bases/bounding_box.h"
#include "linebase/bases/input_base.h"

namespace linebase {

struct Tally {
  std::int64_t lines = 0;
  std::int64_t points = 0;
};

// Codes in numeric order; a code that is not a number sorts last.
struct CodeOrder {
  bool operator()(float a, float b) const {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  }
  // One code in this order (NaN is NaN).
  static bool Same(float a, float b) { return !CodeOrder()(a, b) && !CodeOrder()(b, a); }
};

// Lines of one kind of inconsistency: how many, and the first few.
struct LineFinding {
  static constexpr std::size_t kExamples = 5;
  std::int64_t count = 0;
  std::vector<std::int64_t> examples;
  void Add(std::int64_t line) {
    if (examples.size() < kExamples) examples.push_back(line);
    ++count;
  }
};

inline std::size_t KindIndex(core::LineKind kind) { return static_cast<std::size_t>(kind); }
std::string_view KindName(core::LineKind kind);  // "whole-line", "piece", "copied"

template <typename T>
struct Summary {
  std::int64_t lines = 0;
  std::int64_t points = 0;
  std::map<float, Tally, CodeOrder> by_code;
  std::array<Tally, 3> by_kind{};
  BoundingBox<T> box;
  // The highest point record a line's range reaches, as its index claims.
  double highest_last_point = 0;
  LineFinding non_positive;  // skipped by the filters
  LineFinding record_zero;   // FirstPoint rounds to record 0
  LineFinding reversed;      // LastPoint < FirstPoint - 1
  LineFinding empty;         // LastPoint = FirstPoint - 1: no points, as written
  LineFinding past_end;      // range runs past the end of the point file
  LineFinding in_reserved;   // starts in point records 1-5
  LineFinding fractional;    // point numbers that are not whole
  // Map bases: lines with a point that is no position on the globe, and the
  // first such point (its line, its number in the line from 1, as stored).
  LineFinding off_globe;
  struct OffGlobe {
    std::int64_t line = 0;
    std::int32_t point = 0;
    T latitude = 0, longitude = 0;
    core::MapPositionFault fault = core::MapPositionFault::kNone;
  } first_off_globe;
};

template <typename T>
Summary<T> Summarise(InputBase<T>& base) {
  Summary<T> summary;
  Line<T> line;
  const std::int64_t lines = base.LinesToVisit();
  for (std::int64_t i = 1; i <= lines; ++i) {
    base.ReadLine(i, line);
    const core::LineIndexRecord& record = line.record;
    ++summary.lines;
    summary.points += line.count;
    Tally& code = summary.by_code[record.LineCode];
    ++code.lines;
    code.points += line.count;
    Tally& kind = summary.by_kind[KindIndex(core::KindOfCode(record.LineCode))];
    ++kind.lines;
    kind.points += line.count;
    const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
    for (std::int32_t k = 0; k < line.count; ++k) summary.box.Add(x[k], y[k]);
    if constexpr (core::kStoresLatitudeFirst<T>) {
      for (std::int32_t k = 0; k < line.count; ++k) {
        const core::MapPositionFault fault = core::FaultOfMapPosition(line.first[k], line.second[k]);
        if (fault == core::MapPositionFault::kNone) continue;
        if (summary.off_globe.count == 0)
          summary.first_off_globe = {i, k + 1, line.first[k], line.second[k], fault};
        summary.off_globe.Add(i);
        break;
      }
    }

    switch (line.state) {
      case core::LineState::kNonPositive:
        summary.non_positive.Add(i);
        break;
      case core::LineState::kRecordZero:
        summary.record_zero.Add(i);
        break;
      case core::LineState::kReversed:
        if (core::WrittenWithoutPoints(record)) {
          summary.empty.Add(i);
        } else {
          summary.reversed.Add(i);
        }
        break;
      case core::LineState::kRead:
        if (line.read.cut) summary.past_end.Add(i);
        break;
    }
    if (line.state != core::LineState::kNonPositive) {
      if (record.FirstPoint < core::kReservedPointRecords + 0.5f) summary.in_reserved.Add(i);
      if (record.FirstPoint != std::floor(record.FirstPoint) ||
          record.LastPoint != std::floor(record.LastPoint)) {
        summary.fractional.Add(i);
      }
      if (line.state != core::LineState::kReversed) {
        summary.highest_last_point =
            std::max(summary.highest_last_point, static_cast<double>(record.LastPoint));
      }
    }
  }
  return summary;
}

}  // namespace linebase
