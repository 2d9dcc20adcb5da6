#pragma once

// Douglas-Peucker thinning driven by an explicit stack of pending floaters,
// with squared distances throughout and one extra first split for lines that
// are not closed. Written once over the coordinate type: float for drawing
// bases, double for map bases; every quantity is held and computed in that
// type, so single-precision results are the real single-precision results.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/line_buffer.h"
#include "core/line_kind.h"
#include "platform/console.h"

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

}  // namespace farthest_scan

// The boxes of a line's points in runs of kBoxPoints, counted from its first
// point, and of two neighbouring boxes up to the whole line: a binary tree
// in an array (node 1 the whole line, node i the halves 2i and 2i + 1, the
// runs from node `leaves` on). The search for the farthest point of a long
// segment goes down the tree and passes over every box whose bound is below
// the distance found so far. Built once for a line, in time proportional to
// its points.
template <typename T>
class PointBoxes {
 public:
  // Points in a box of the tree's last level: a few blocks of the scan, so
  // that a box's bound costs little against the scan of its points.
  static constexpr std::int32_t kBoxPoints = 4 * farthest_scan::kBlockPoints;

  void Build(const T* x, const T* y, std::int32_t n) {
    const std::int32_t boxes = (n + kBoxPoints - 1) / kBoxPoints;
    leaves_ = 1;
    while (leaves_ < boxes) leaves_ *= 2;
    constexpr T kInfinity = std::numeric_limits<T>::infinity();
    nodes_.assign(2 * static_cast<std::size_t>(leaves_), {kInfinity, -kInfinity, kInfinity, -kInfinity});
    for (std::int32_t leaf = 0; leaf < boxes; ++leaf) {
      const std::int32_t first = leaf * kBoxPoints;
      const std::int32_t last = std::min(first + kBoxPoints, n);
      farthest_scan::Box<T> box{kInfinity, -kInfinity, kInfinity, -kInfinity};
      for (std::int32_t i = first; i < last; ++i) {
        box.x_low = x[i] < box.x_low ? x[i] : box.x_low;
        box.x_high = x[i] > box.x_high ? x[i] : box.x_high;
        box.y_low = y[i] < box.y_low ? y[i] : box.y_low;
        box.y_high = y[i] > box.y_high ? y[i] : box.y_high;
      }
      nodes_[static_cast<std::size_t>(leaves_ + leaf)] = box;
    }
    for (std::int32_t node = leaves_ - 1; node >= 1; --node) {
      nodes_[static_cast<std::size_t>(node)] = farthest_scan::Join(
          nodes_[2 * static_cast<std::size_t>(node)], nodes_[2 * static_cast<std::size_t>(node) + 1]);
    }
  }

  // Scans the points first ... last - 1 into best as Scan does, going down
  // the tree, the child with the larger bound first. Stops early, with best
  // the farthest of the points scanned, once more than budget points have
  // been scanned; returns whether all were searched.
  template <typename Key, typename Distance>
  bool Search(const T* x, const T* y, std::int32_t first, std::int32_t last, Key key, Distance distance,
              FarthestPoint<T>& best, std::int64_t budget) const {
    struct Pending {
      std::int32_t node;
      std::int32_t low, high;  // in boxes of the last level
      T bound;
    };
    Pending stack[2 * 32];  // at most two a level
    std::int32_t top = 0;
    const auto bound = [&](std::int32_t node) {
      return farthest_scan::BoundOf(nodes_[static_cast<std::size_t>(node)], key, distance);
    };
    // The boxes of the last level that hold first ... last - 1.
    const std::int32_t first_box = first / kBoxPoints;
    const std::int32_t end_box = (last + kBoxPoints - 1) / kBoxPoints;
    stack[top++] = {1, 0, leaves_, bound(1)};
    std::int64_t scanned = 0;
    while (top > 0) {
      const Pending pending = stack[--top];
      if (pending.bound < best.squared_distance) continue;
      if (pending.node >= leaves_) {
        if (scanned > budget) return false;
        const std::int64_t box_first = std::int64_t{pending.low} * kBoxPoints;
        const auto from = static_cast<std::int32_t>(std::max<std::int64_t>(box_first, first));
        const auto to = static_cast<std::int32_t>(std::min<std::int64_t>(box_first + kBoxPoints, last));
        farthest_scan::Scan<farthest_scan::ScanOrder::kAnyOrder>(x, y, from, to, key, distance, best);
        scanned += to - from;
        continue;
      }
      const std::int32_t middle = pending.low + (pending.high - pending.low) / 2;
      Pending halves[2] = {{2 * pending.node, pending.low, middle, T(0)},
                           {2 * pending.node + 1, middle, pending.high, T(0)}};
      std::int32_t count = 0;
      for (Pending& half : halves) {
        if (half.high <= first_box || half.low >= end_box) continue;
        half.bound = bound(half.node);
        if (half.bound < best.squared_distance) continue;
        halves[count++] = half;
      }
      // The larger bound on top, so it is searched first; a bound that is no
      // number counts as the largest.
      if (count == 2 && !(halves[1].bound >= halves[0].bound || halves[1].bound != halves[1].bound)) {
        std::swap(halves[0], halves[1]);
      }
      for (std::int32_t i = 0; i < count; ++i) stack[top++] = halves[i];
    }
    return true;
  }

 private:
  std::vector<farthest_scan::Box<T>> nodes_;
  std::int32_t leaves_ = 0;
};

namespace farthest_scan {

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

// Segments with this many interior points or more are searched through the
// boxes of their line when it has them; a search with no budget scans what
// it must.
constexpr std::int32_t kBoxedSearchPoints = 2 * PointBoxes<float>::kBoxPoints;
constexpr std::int64_t kNoBudget = std::numeric_limits<std::int64_t>::max();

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

// The same search through the boxes of the line x, y when it has them: the
// same result.
template <typename T>
FarthestPoint<T> FindFarthestPoint(const T* x, const T* y, std::int32_t anchor, std::int32_t floater,
                                   const PointBoxes<T>* boxes) {
  if (boxes == nullptr || floater - anchor - 1 < kBoxedSearchPoints)
    return FindFarthestPoint(x, y, anchor, floater);
  FarthestPoint<T> farthest{anchor + 1, 0};
  farthest_scan::ByChordCase(x, y, anchor, floater, [&](auto key, auto distance) {
    boxes->Search(x, y, anchor + 1, floater, key, distance, farthest, kNoBudget);
  });
  return farthest;
}

// FindFarthestPoint with the interior points cut into parts that are
// searched in parallel, each from found (a point of the segment already
// found, or nothing: index -1); the better of the parts' results is taken,
// so the split is the one of a single search.
template <typename T>
FarthestPoint<T> FindFarthestPointInParts(const T* x, const T* y, std::int32_t anchor, std::int32_t floater,
                                          tbb::affinity_partitioner& partitioner,
                                          std::vector<FarthestPoint<T>>& parts,
                                          const PointBoxes<T>* boxes = nullptr,
                                          FarthestPoint<T> found = {-1, 0}) {
  const std::int32_t first = anchor + 1;
  const std::int32_t interior = floater - first;
  // Several parts a thread, so that a thread slowed by other work is made up
  // for; whole blocks each.
  const std::int32_t wanted = 4 * tbb::this_task_arena::max_concurrency();
  const std::int32_t blocks = (interior + farthest_scan::kBlockPoints - 1) / farthest_scan::kBlockPoints;
  const std::int32_t part_blocks = (blocks + wanted - 1) / wanted;
  const std::int32_t part_points = part_blocks * farthest_scan::kBlockPoints;
  const std::int32_t part_count = (interior + part_points - 1) / part_points;
  parts.assign(static_cast<std::size_t>(part_count), found);
  farthest_scan::ByChordCase(x, y, anchor, floater, [&](auto key, auto distance) {
    tbb::parallel_for(
        tbb::blocked_range<std::int32_t>(0, part_count, 1),
        [&](const tbb::blocked_range<std::int32_t>& range) {
          for (std::int32_t part = range.begin(); part != range.end(); ++part) {
            const std::int32_t from = first + part * part_points;
            const std::int32_t to = std::min(from + part_points, floater);
            FarthestPoint<T>& best = parts[static_cast<std::size_t>(part)];
            if (boxes != nullptr && to - from >= kBoxedSearchPoints) {
              boxes->Search(x, y, from, to, key, distance, best, kNoBudget);
            } else {
              farthest_scan::Scan<farthest_scan::ScanOrder::kAnyOrder>(x, y, from, to, key, distance, best);
            }
          }
        },
        partitioner);
  });
  FarthestPoint<T> farthest{first, 0};
  for (const FarthestPoint<T>& part : parts) farthest = farthest_scan::Better(farthest, part);
  return farthest;
}

// The search of a long segment on the threads of the run: through the boxes
// on this thread while it scans at most budget points (where the boxes set
// most points aside, as on a line whose every split lands next to an end,
// that is the whole search), then in parallel parts from what it found.
template <typename T>
FarthestPoint<T> FindFarthestPointOnThreads(const T* x, const T* y, std::int32_t anchor, std::int32_t floater,
                                            const PointBoxes<T>* boxes, std::int64_t budget,
                                            tbb::affinity_partitioner& partitioner,
                                            std::vector<FarthestPoint<T>>& parts) {
  FarthestPoint<T> found{anchor + 1, 0};
  bool complete = false;
  if (boxes != nullptr) {
    farthest_scan::ByChordCase(x, y, anchor, floater, [&](auto key, auto distance) {
      complete = boxes->Search(x, y, anchor + 1, floater, key, distance, found, budget);
    });
  }
  return complete ? found : FindFarthestPointInParts(x, y, anchor, floater, partitioner, parts, boxes, found);
}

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

// How the thinning of one long line uses the threads of the run. After a
// split the two parts are independent: when both are long they are thinned
// as parallel tasks. The farthest point of a long segment is searched in
// parallel parts. The kept points are the same whatever the schedule: the
// splits are those of the thinning on one thread.
struct LineThreads {
  bool enabled = false;                  // off: every line is thinned on the calling thread
  std::int32_t line_points = 1 << 15;    // lines this long or longer use threads
  std::int32_t part_points = 1 << 13;    // a split whose two parts are both this long makes a task
  std::int32_t scan_points = 1 << 16;    // interior points from which a search runs in parts
  std::int32_t search_budget = 1 << 14;  // points such a search scans through the boxes before it does
};

// Lines of this many points or more get the boxes of their points for the
// search of their long segments: on threads from the start; on one thread
// once the searches have scanned kBoxesAfterScans times the line's points,
// which a line whose splits land in the middle of their segments seldom
// reaches and one whose splits land next to an end soon does.
constexpr std::int32_t kBoxedLinePoints = 2 * PointBoxes<float>::kBoxPoints;
constexpr std::int64_t kBoxesAfterScans = 64;

// The stack and kept list of one ThinLine call, kept between calls so that
// thinning a line allocates nothing once the longest line has been seen.
class ThinningWorkspace {
 public:
  explicit ThinningWorkspace(platform::Console& console, LineThreads threads = {})
      : console_(console), threads_(threads) {}

  // The indices in the line last thinned by ThinLine or ThinByPieces (or
  // ThinByKind of a whole-line or piece kind) of the points it kept, in
  // their order: as many as the points it left.
  const std::int32_t* KeptIndices() const { return kept_.data(); }

  template <typename T>
  friend void ThinPiece(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work,
                        std::int32_t first, std::int32_t kept_at);
  template <typename T>
  friend void ThinLineWithThreads(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work,
                                  std::int32_t first, std::int32_t kept_at);
  template <typename T>
  friend void ThinLine(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work);
  template <typename T>
  friend void ThinByPieces(T* x, T* y, std::int32_t& count, T squared_tolerance, ThinningWorkspace& work);

 private:
  void Reset(std::int32_t capacity) {
    if (stack_.size() < static_cast<std::size_t>(capacity)) stack_.resize(static_cast<std::size_t>(capacity));
    capacity_ = capacity;
    stack_top_ = 0;
  }
  // Room for the kept indices of a line of count points.
  void ReserveKept(std::int32_t count) {
    if (kept_.size() < static_cast<std::size_t>(count)) kept_.resize(static_cast<std::size_t>(count));
  }
  void Push(std::int32_t value) {
    if (stack_top_ >= capacity_) {
      console_.PrintLine("****** INTERNAL ERROR THE STACK HAS OVERFLOWED ");
      return;
    }
    stack_[static_cast<std::size_t>(stack_top_++)] = value;
  }
  void Pop(std::int32_t& target) {
    if (stack_top_ < 1) {
      console_.PrintLine(" **** INTERNAL ERROR - THE STACK HAS UNDERFLOWED ");
      return;
    }
    target = stack_[static_cast<std::size_t>(--stack_top_)];
  }
  void Peek(std::int32_t& target) {
    if (stack_top_ < 1) {
      console_.PrintLine(" **** INTERNAL ERROR - STACK UNDERFLOW");
      return;
    }
    target = stack_[static_cast<std::size_t>(stack_top_ - 1)];
  }
  bool StackEmpty() const { return stack_top_ <= 0; }

  // Builds the boxes of the points of the line x, y of n points.
  template <typename T>
  const PointBoxes<T>* BuildBoxes(const T* x, const T* y, std::int32_t n) {
    PointBoxes<T>* boxes = nullptr;
    if constexpr (std::is_same_v<T, float>) {
      boxes = &float_boxes_;
    } else {
      boxes = &double_boxes_;
    }
    boxes->Build(x, y, n);
    return boxes;
  }

  platform::Console& console_;
  LineThreads threads_;
  std::vector<std::int32_t> stack_;
  std::vector<std::int32_t> kept_;        // the kept indices of the line
  std::vector<std::uint8_t> kept_marks_;  // with threads: 1 for each kept point
  PointBoxes<float> float_boxes_;
  PointBoxes<double> double_boxes_;
  std::int32_t capacity_ = 0;
  std::int32_t stack_top_ = 0;
};

// The segments of a line thinned with threads: each segment's split is found
// as on one thread; the end of each accepted segment is marked kept. Every
// point ends at most one accepted segment, so the tasks mark distinct bytes.
template <typename T>
class SegmentThinning {
 public:
  struct Segment {
    std::int32_t anchor;
    std::int32_t floater;
  };

  SegmentThinning(const T* x, const T* y, const PointBoxes<T>* boxes, T squared_tolerance, std::uint8_t* kept,
                  const LineThreads& threads, tbb::task_group& tasks)
      : x_(x),
        y_(y),
        boxes_(boxes),
        squared_tolerance_(squared_tolerance),
        kept_(kept),
        threads_(threads),
        tasks_(tasks) {}

  // Thins a pair of segments that meet at a split: the later as a task of
  // its own when both are long.
  void ThinPair(Segment earlier, Segment later) const {
    if (BothLong(earlier, later)) {
      tasks_.run([this, later] { Thin(later); });
    } else {
      Thin(later);
    }
    Thin(earlier);
  }

  void Thin(Segment segment) const {
    tbb::affinity_partitioner partitioner;
    std::vector<FarthestPoint<T>> parts;
    std::vector<Segment> pending{segment};
    while (!pending.empty()) {
      const Segment s = pending.back();
      pending.pop_back();
      // A segment with no interior point is accepted whatever the tolerance.
      if (s.floater - s.anchor > 1) {
        const FarthestPoint<T> farthest =
            s.floater - s.anchor - 1 >= threads_.scan_points
                ? FindFarthestPointOnThreads(x_, y_, s.anchor, s.floater, boxes_, threads_.search_budget,
                                             partitioner, parts)
                : FindFarthestPoint(x_, y_, s.anchor, s.floater, boxes_);
        if (!(farthest.squared_distance < squared_tolerance_)) {
          const Segment earlier{s.anchor, farthest.index};
          const Segment later{farthest.index, s.floater};
          if (BothLong(earlier, later)) {
            tasks_.run([this, later] { Thin(later); });
          } else {
            pending.push_back(later);
          }
          pending.push_back(earlier);
          continue;
        }
      }
      kept_[static_cast<std::size_t>(s.floater)] = 1;
    }
  }

 private:
  bool BothLong(Segment earlier, Segment later) const {
    return earlier.floater - earlier.anchor >= threads_.part_points &&
           later.floater - later.anchor >= threads_.part_points;
  }

  const T* x_;
  const T* y_;
  const PointBoxes<T>* boxes_;
  T squared_tolerance_;
  std::uint8_t* kept_;
  const LineThreads& threads_;
  tbb::task_group& tasks_;
};

// ThinLine on the threads of the run: the same kept points, in the same
// order. The work on this line is kept apart from other work waiting for the
// threads, so that a thread waiting for its tasks takes up no other line.
template <typename T>
void ThinLineWithThreads(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work,
                         std::int32_t first, std::int32_t kept_at) {
  using Segment = typename SegmentThinning<T>::Segment;
  std::vector<std::uint8_t>& kept = work.kept_marks_;
  kept.assign(static_cast<std::size_t>(n), 0);
  kept[0] = 1;
  std::int32_t first_split = -1;
  if (x[0] != x[n - 1] || y[0] != y[n - 1]) first_split = FarthestFromFirst(x, y, n);
  const PointBoxes<T>* boxes = n >= kBoxedLinePoints ? work.BuildBoxes(x, y, n) : nullptr;
  tbb::this_task_arena::isolate([&] {
    tbb::task_group tasks;
    const SegmentThinning<T> thinning(x, y, boxes, squared_tolerance, kept.data(), work.threads_, tasks);
    if (first_split >= 0) {
      thinning.ThinPair(Segment{0, first_split}, Segment{first_split, n - 1});
    } else {
      thinning.Thin(Segment{0, n - 1});
    }
    tasks.wait();
  });
  std::int32_t* kept_indices = work.kept_.data() + kept_at;
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (kept[static_cast<std::size_t>(i)] != 0) {
      x[k] = x[i];
      y[k] = y[i];
      kept_indices[k] = first + i;
      ++k;
    }
  }
  n = k;
}

// ThinLine of a piece of a line that starts at its point first: the indices
// of the points kept, first + their index in the piece, are stored from
// kept_at on in the workspace's kept indices, which have room for them.
template <typename T>
void ThinPiece(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work, std::int32_t first,
               std::int32_t kept_at) {
  std::int32_t* kept = work.kept_.data() + kept_at;
  if (n <= 2) {
    for (std::int32_t i = 0; i < n; ++i) kept[i] = first + i;
    return;
  }
  if (work.threads_.enabled && n >= work.threads_.line_points) {
    ThinLineWithThreads(x, y, n, squared_tolerance, work, first, kept_at);
    return;
  }
  work.Reset(n);
  const PointBoxes<T>* boxes = nullptr;
  const std::int64_t scans_before_boxes = n >= kBoxedLinePoints ? kBoxesAfterScans * n : kNoBudget;
  std::int64_t scanned = 0;
  std::int32_t k = 1;
  kept[0] = 0;
  std::int32_t anchor = 0;
  std::int32_t floater = n - 1;
  work.Push(floater);

  if (x[0] != x[n - 1] || y[0] != y[n - 1]) {
    // Not closed: first split at the interior point farthest from the first.
    // When every interior point coincides with it nothing is pushed and the
    // line is tested as one segment.
    const std::int32_t first_split = FarthestFromFirst(x, y, n);
    if (first_split >= 0) {
      floater = first_split;
      work.Push(floater);
    }
  }

  for (;;) {
    // A segment with no interior point is accepted whatever the tolerance,
    // so a tolerance of 0 keeps every point exactly once.
    bool accept = true;
    std::int32_t split = 0;
    if (floater - anchor > 1) {
      if (boxes == nullptr) {
        scanned += floater - anchor - 1;
        if (scanned > scans_before_boxes) boxes = work.BuildBoxes(x, y, n);
      }
      const FarthestPoint<T> farthest = FindFarthestPoint(x, y, anchor, floater, boxes);
      accept = farthest.squared_distance < squared_tolerance;
      split = farthest.index;
    }
    if (accept) {
      work.Pop(anchor);
      kept[k++] = anchor;
      if (work.StackEmpty()) break;
      work.Peek(floater);
      continue;
    }
    floater = split;
    work.Push(floater);
    bool finished = false;
    while (floater - anchor <= 1) {
      work.Pop(anchor);
      kept[k++] = anchor;
      if (work.StackEmpty()) {
        finished = true;
        break;
      }
      work.Peek(floater);
    }
    if (finished) break;
  }

  // The kept indices increase, so compaction never overwrites a point before
  // it is copied.
  for (std::int32_t i = 0; i < k; ++i) {
    x[i] = x[kept[i]];
    y[i] = y[kept[i]];
    kept[i] += first;
  }
  n = k;
}

// ThinLine: removes the points of x[0..n-1], y[0..n-1] that lie strictly
// within the tolerance of the simplified line; the kept points are compacted
// in place, in their order, and n becomes their count. The first and the
// last point are always kept. Indices count from 0. A long line is thinned on
// the threads of the run when the workspace allows it.
template <typename T>
void ThinLine(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work) {
  work.ReserveKept(n);
  ThinPiece(x, y, n, squared_tolerance, work, 0, 0);
}

// Thinning by pieces (piece codes): a piece runs from its first point to
// PieceEnd; each piece is thinned alone and the kept pieces are joined again in
// their order. A single point left after the last closed piece is kept as a
// piece of its own.
template <typename T>
void ThinByPieces(T* x, T* y, std::int32_t& count, T squared_tolerance, ThinningWorkspace& work) {
  work.ReserveKept(count);
  std::int32_t total = 0;
  for (std::int32_t start = 0; start < count;) {
    const std::int32_t end = PieceEnd(x, y, start, count);
    std::int32_t m = end - start + 1;
    ThinPiece(x + start, y + start, m, squared_tolerance, work, start, total);
    // The kept points of a piece never outnumber its points, so the join
    // never overwrites a point of a later piece.
    if (total != start) {
      std::memmove(x + total, x + start, static_cast<std::size_t>(m) * sizeof(T));
      std::memmove(y + total, y + start, static_cast<std::size_t>(m) * sizeof(T));
    }
    total += m;
    start = end + 1;
  }
  count = total;
}

// The thinning a line's kind asks for: whole-line codes as one line, piece
// codes by pieces; copied codes are left as they are.
template <typename T>
void ThinByKind(LineKind kind, LineBuffer<T>& line, T squared_tolerance, ThinningWorkspace& work) {
  if (kind == LineKind::kWholeLine) {
    ThinLine(line.first.data(), line.second.data(), line.count, squared_tolerance, work);
  } else if (kind == LineKind::kPieces) {
    ThinByPieces(line.first.data(), line.second.data(), line.count, squared_tolerance, work);
  }
}

}  // namespace core
