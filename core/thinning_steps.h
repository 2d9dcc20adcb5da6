#pragma once

// The two steps of the thinning that the loop on one thread and the one on
// the threads of the run both take: the first split of a line that is not
// closed, and the test of a segment against the tolerance.

#include <cstdint>

#include "core/farthest_point.h"

namespace core {

// The first split of a line that is not closed: the interior point of
// 1 ... n - 2 (indices from 0) farthest from the first point, ties to the
// earlier (>); -1 when no interior point lies at a positive distance from it.
template <typename T>
std::int32_t FarthestFromFirst(const T* x, const T* y, std::int32_t n) {
  T farthest = 0;
  std::int32_t farthest_index = -1;
  for (std::int32_t i = 1; i <= n - 2; ++i) {
    const T dx = x[0] - x[i];
    const T dy = y[0] - y[i];
    const T d = dx * dx + dy * dy;
    if (d > farthest) {
      farthest = d;
      farthest_index = i;
    }
  }
  return farthest_index;
}

// The first split of a line of n points (n >= 3, indices from 0). A line
// that is not closed (its first and last points differ) is split first at
// the interior point farthest from its first point; -1: no first split, for
// a closed line, whose first segment then has coinciding ends, and for an
// open line whose interior points all coincide with its first point, which
// is then tested as one segment.
template <typename T>
std::int32_t FirstSplit(const T* x, const T* y, std::int32_t n) {
  if (x[0] != x[n - 1] || y[0] != y[n - 1]) return FarthestFromFirst(x, y, n);
  return -1;
}

// The split of the segment anchor ... floater, or -1 when it is accepted. It
// is accepted when its farthest interior point, which find() gives, lies
// strictly within the tolerance (squared distances compared); else it is
// split at that point, which is kept. A segment with no interior point is
// accepted whatever the tolerance, so a tolerance of 0 keeps every point
// exactly once.
template <typename T, typename Find>
std::int32_t SegmentSplit(std::int32_t anchor, std::int32_t floater, T squared_tolerance, Find find) {
  if (floater - anchor <= 1) return -1;
  const FarthestPoint<T> farthest = find();
  return farthest.squared_distance < squared_tolerance ? -1 : farthest.index;
}

}  // namespace core
