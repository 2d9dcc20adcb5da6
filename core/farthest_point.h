#pragma once

// The farthest-point search of the thinning: the interior point of a segment
// farthest from its chord, scanned in vector registers block by block, and
// the bounds of that distance over a box of points. Written once over the
// coordinate type: float for drawing bases, double for map bases; every
// quantity is held and computed in that type, so single-precision results are
// the real single-precision results. Included by the units that thin
// (thinning.cpp, threaded_thinning.cpp), where the scan is inlined into its
// callers, and by their tests; not by the callers of the thinning.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace core {

// The interior point of a segment farthest from the infinite straight line
// through its ends (the chord), and its squared distance from it.
template <typename T>
struct FarthestPoint {
  std::int32_t index = 0;
  T squared_distance = 0;
};

namespace farthest_scan {

// Points are scanned in blocks: the largest key of a block is found in
// vector registers (the compiler's vector extension, the plain SSE2 width),
// with no branch per point.
template <typename T>
struct LanesOf;
template <>
struct LanesOf<float> {
  typedef float type __attribute__((vector_size(16)));
};
template <>
struct LanesOf<double> {
  typedef double type __attribute__((vector_size(16)));
};
template <typename T>
using Lanes = typename LanesOf<T>::type;
constexpr std::int32_t kBlockPoints = 256;

template <typename T>
Lanes<T> LoadLanes(const T* values) {
  Lanes<T> lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

// Scans the points first ... last - 1 into best by the rule of the farthest
// point: a point takes best's place when its squared distance d is larger,
// or equal and the point later, so ties go to the later point and a distance
// that is no number never wins. A scan forward from a best that lies before
// the points (or is the first of them) needs only d >= best; a scan of a
// part after a later part has been scanned (kAnyOrder) compares the indices
// too. The distance of a point is distance(key(x, y)), where distance is
// non-decreasing and gives no number only for a key that is none: then the
// largest distance of a block is the distance of its largest key, and only a
// block that reaches best is searched, from its end, for the last point at
// that distance. key takes single coordinates or lanes of them; every
// distance is the same expression as point by point, so the result is the
// same to the bit.
enum class ScanOrder { kForward, kAnyOrder };

template <ScanOrder kOrder = ScanOrder::kForward, typename T, typename Key, typename Distance>
void Scan(const T* x, const T* y, std::int32_t first, std::int32_t last, Key key, Distance distance,
          FarthestPoint<T>& best) {
  using V = Lanes<T>;
  constexpr std::int32_t kWidth = sizeof(V) / sizeof(T);
  constexpr std::int32_t kRegisters = 4;  // independent maxima, so that the adds and multiplies overlap
  constexpr T kNone = -std::numeric_limits<T>::infinity();
  std::int32_t k = first;
  for (; last - k >= kBlockPoints; k += kBlockPoints) {
    V lane[kRegisters];
    for (V& value : lane) value = V{} + kNone;
    for (std::int32_t i = k; i < k + kBlockPoints; i += kWidth * kRegisters) {
      for (std::int32_t r = 0; r < kRegisters; ++r) {
        const std::int32_t at = i + r * kWidth;
        const V v = key(LoadLanes(x + at), LoadLanes(y + at));
        lane[r] = v > lane[r] ? v : lane[r];
      }
    }
    T largest = kNone;
    for (const V& value : lane) {
      for (std::int32_t j = 0; j < kWidth; ++j) largest = value[j] > largest ? value[j] : largest;
    }
    if (largest == kNone) continue;  // no key is a number
    const T d = distance(largest);
    if (!(d >= best.squared_distance)) continue;
    for (std::int32_t i = k + kBlockPoints - 1;; --i) {
      if (distance(key(x[i], y[i])) == d) {
        if (kOrder == ScanOrder::kForward || d > best.squared_distance || i > best.index) best = {i, d};
        break;
      }
    }
  }
  for (; k < last; ++k) {
    const T d = distance(key(x[k], y[k]));
    if constexpr (kOrder == ScanOrder::kForward) {
      if (d >= best.squared_distance) best = {k, d};
    } else if (d > best.squared_distance || (d == best.squared_distance && k > best.index)) {
      best = {k, d};
    }
  }
}

// The better of two results by the same rule; index -1 is no result.
template <typename T>
FarthestPoint<T> Better(const FarthestPoint<T>& one, const FarthestPoint<T>& other) {
  if (other.index < 0) return one;
  if (one.index < 0) return other;
  const bool other_wins = other.squared_distance > one.squared_distance ||
                          (other.squared_distance == one.squared_distance && other.index > one.index);
  return other_wins ? other : one;
}

// The box of a run of points: the smallest and largest x and y that are
// numbers (+infinity and -infinity when there is none). A coordinate that is
// no number may be left out: a point whose distance uses it has a distance
// that is no number, which never wins.
template <typename T>
struct Box {
  T x_low, x_high, y_low, y_high;
};

template <typename T>
Box<T> Join(const Box<T>& one, const Box<T>& other) {
  return {std::min(one.x_low, other.x_low), std::max(one.x_high, other.x_high),
          std::min(one.y_low, other.y_low), std::max(one.y_high, other.y_high)};
}

// A bound of the squared distance of every point in box whose distance is
// a number, or no number (no bound). Rounding to nearest is monotone, so a
// key computed step by step is largest over a box at one of its corners: the
// chord's signed term a * x + (b * y - c) is monotone in x and in y, so its
// square is largest where the term is largest or smallest; a difference from
// an end, squared, is largest at an end of its interval. The distance is
// monotone in the key. The largest distance at the four corners, by the same
// expressions, is thus an exact bound, with no margin for rounding. A corner
// whose key is no number (an infinity less an infinity) gives no bound.
template <typename T, typename Key, typename Distance>
T BoundOf(const Box<T>& box, Key key, Distance distance) {
  T largest = key(box.x_low, box.y_low);
  for (const T corner :
       {key(box.x_low, box.y_high), key(box.x_high, box.y_low), key(box.x_high, box.y_high)}) {
    if (corner > largest || corner != corner) largest = largest != largest ? largest : corner;
  }
  return distance(largest);
}

// Calls scan(key, distance) with the chord's case (coinciding ends,
// horizontal, vertical, general) and its constant terms fixed once for the
// whole segment. The general chord's key is the square of its signed
// distance term and its distance the key divided by a^2 + b^2, which keeps
// the order of the keys when a^2 + b^2 is a positive finite number; when it
// is not (terms that overflow or vanish), each point's distance is taken as
// its own key.
template <typename T, typename ScanWith>
void ByChordCase(const T* x, const T* y, std::int32_t anchor, std::int32_t floater, ScanWith scan) {
  const T xa = x[anchor], ya = y[anchor], xb = x[floater], yb = y[floater];
  const auto same = [](T v) { return v; };
  if (xb == xa && yb == ya) {
    scan(
        [=](auto xp, auto yp) {
          const auto dx = xp - xa;
          const auto dy = yp - ya;
          return dx * dx + dy * dy;
        },
        same);
    return;
  }
  if (yb == ya) {
    scan(
        [=](auto, auto yp) {
          const auto dy = yp - ya;
          return dy * dy;
        },
        same);
    return;
  }
  if (xb == xa) {
    scan(
        [=](auto xp, auto) {
          const auto dx = xp - xa;
          return dx * dx;
        },
        same);
    return;
  }
  const T a = ya - yb;
  const T b = xb - xa;
  const T c = xb * ya - xa * yb;
  const T a2_plus_b2 = a * a + b * b;
  // The grouping a * xp + (b * yp - c) is part of the rule: it fixes the
  // bits of the single-precision result, which (a * xp + b * yp) - c would
  // round differently.
  const auto squared_term = [=](auto xp, auto yp) {
    const auto along = a * xp + (b * yp - c);
    return along * along;
  };
  if (a2_plus_b2 > 0 && a2_plus_b2 <= std::numeric_limits<T>::max()) {
    scan(squared_term, [=](T key) { return key / a2_plus_b2; });
  } else {
    scan([=](auto xp, auto yp) { return squared_term(xp, yp) / a2_plus_b2; }, same);
  }
}

}  // namespace farthest_scan

// FindFarthestPoint over the interior points anchor + 1 ... floater - 1 of
// x, y (indices from 0; floater - anchor >= 2). Ties go to the later point
// (>=), and the first interior point always sets the index, even at
// distance 0, so a distance that is no number (overflowing terms) still
// leaves an interior point as the split.
template <typename T>
FarthestPoint<T> FindFarthestPoint(const T* x, const T* y, std::int32_t anchor, std::int32_t floater) {
  FarthestPoint<T> farthest{anchor + 1, 0};
  farthest_scan::ByChordCase(x, y, anchor, floater, [&](auto key, auto distance) {
    farthest_scan::Scan(x, y, anchor + 1, floater, key, distance, farthest);
  });
  return farthest;
}

}  // namespace core
