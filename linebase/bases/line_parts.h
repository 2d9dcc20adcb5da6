#pragma once

// How a line is given to a GIS: a piece-code line is a MultiLineString of
// its closed rings, found as the filters find them (core::PieceEnd), so that
// no segment joins the end of one ring to the start of the next; any other
// line is one LineString. Import takes a piece code's MultiLineString back
// as one line of its rings, so the points come back as they were. A
// piece-code line whose last ring does not close (or is a single point)
// stays one LineString: import would close it.

#include <cstdint>
#include <vector>

#include "core/line_kind.h"
#include "linebase/bases/input_base.h"

namespace linebase {

// The parts of a line, each ending before ends[k]; rings when a piece-code
// line is given as its rings (one ring too), else one part of every point.
struct LineParts {
  bool rings = false;
  std::vector<std::int32_t> ends;
};

template <typename T>
void PartsOfLine(float code, const T* first, const T* second, std::int32_t count, LineParts& parts) {
  parts.rings = false;
  parts.ends.assign(1, count);
  if (core::KindOfCode(code) != core::LineKind::kPieces || count < 2) return;
  std::vector<std::int32_t> ends;
  for (std::int32_t start = 0; start < count;) {
    const std::int32_t end = core::PieceEnd(first, second, start, count);
    if (end == start || first[end] != first[start] || second[end] != second[start]) return;
    ends.push_back(end + 1);
    start = end + 1;
  }
  parts.rings = true;
  parts.ends = std::move(ends);
}

// True when some line a pass visits has a piece code: its features may be
// LineStrings and MultiLineStrings both.
template <typename T>
bool HasPieceLines(InputBase<T>& base) {
  for (std::int64_t i = 1; i <= base.LinesToVisit(); ++i) {
    if (core::KindOfCode(base.ReadRecord(i).LineCode) == core::LineKind::kPieces) return true;
  }
  return false;
}

}  // namespace linebase
