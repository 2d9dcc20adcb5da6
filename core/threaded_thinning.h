#pragma once

// The thinning of a long line on the threads of the run: the search for the
// farthest point of a long segment in parallel parts, and the segments on
// either side of a split thinned as tasks of their own when both are long.
// The kept points are those of the thinning on one thread, whatever the
// schedule.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/farthest_point.h"
#include "core/point_boxes.h"
#include "core/thinning.h"
#include "core/thinning_steps.h"

namespace core {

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
      const std::int32_t split = SegmentSplit(s.anchor, s.floater, squared_tolerance_, [&] {
        return s.floater - s.anchor - 1 >= threads_.scan_points
                   ? FindFarthestPointOnThreads(x_, y_, s.anchor, s.floater, boxes_, threads_.search_budget,
                                                partitioner, parts)
                   : FindFarthestPoint(x_, y_, s.anchor, s.floater, boxes_);
      });
      if (split < 0) {
        kept_[static_cast<std::size_t>(s.floater)] = 1;
        continue;
      }
      const Segment earlier{s.anchor, split};
      const Segment later{split, s.floater};
      if (BothLong(earlier, later)) {
        tasks_.run([this, later] { Thin(later); });
      } else {
        pending.push_back(later);
      }
      pending.push_back(earlier);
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

}  // namespace core
