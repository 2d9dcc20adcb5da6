#pragma once

// The boxes of a long line's points, and the search for the farthest point
// of a long segment through them, which passes over the boxes whose bound is
// below the distance found so far: the same result as the plain scan.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/farthest_point.h"

namespace core {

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

// Segments with this many interior points or more are searched through the
// boxes of their line when it has them; a search with no budget scans what
// it must.
constexpr std::int32_t kBoxedSearchPoints = 2 * PointBoxes<float>::kBoxPoints;
constexpr std::int64_t kNoBudget = std::numeric_limits<std::int64_t>::max();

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

// Lines of this many points or more get the boxes of their points for the
// search of their long segments: on threads from the start; on one thread
// once the searches have scanned kBoxesAfterScans times the line's points,
// which a line whose splits land in the middle of their segments seldom
// reaches and one whose splits land next to an end soon does.
constexpr std::int32_t kBoxedLinePoints = 2 * PointBoxes<float>::kBoxPoints;
constexpr std::int64_t kBoxesAfterScans = 64;

}  // namespace core
