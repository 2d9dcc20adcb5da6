/*
 * Thins lines by splitting each segment at its farthest point until every segment is within the
 * tolerance, then moves the kept points to the front of the same arrays. The line's kind picks the
 * whole line or its pieces, and both paths reserve the kept list before any piece is thinned into
 * it. Stack, kept list and boxes belong to the workspace, so one workspace serves one line at a
 * time.
 */
#include "core/thinning.h"

#include <cstring>
#include <type_traits>

#include "core/farthest_point.h"
#include "core/point_boxes.h"
#include "core/thinning_steps.h"

namespace core {

ThinningWorkspace::ThinningWorkspace(platform::Console& console, LineThreads threads)
    : console_(console), threads_(threads) {}

ThinningWorkspace::~ThinningWorkspace() = default;

template <typename T>
const PointBoxes<T>* ThinningWorkspace::BuildBoxes(const T* x, const T* y, std::int32_t n) {
  // One set of boxes per coordinate type is made on first use and refilled later, so a returned
  // pointer describes only the line built last.
  std::unique_ptr<PointBoxes<T>>* boxes = nullptr;
  if constexpr (std::is_same_v<T, float>) {
    boxes = &float_boxes_;
  } else {
    boxes = &double_boxes_;
  }
  if (*boxes == nullptr) *boxes = std::make_unique<PointBoxes<T>>();
  (*boxes)->Build(x, y, n);
  return boxes->get();
}

template const PointBoxes<float>* ThinningWorkspace::BuildBoxes(const float*, const float*, std::int32_t);
template const PointBoxes<double>* ThinningWorkspace::BuildBoxes(const double*, const double*, std::int32_t);

template <typename T>
void ThinPiece(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work, std::int32_t first,
               std::int32_t kept_at) {
  std::int32_t* kept = work.kept_.data() + kept_at;
  // Both ends are always kept, so there is nothing to test; FirstSplit below needs n >= 3, and n =
  // 0 writes nothing.
  if (n <= 2) {
    for (std::int32_t i = 0; i < n; ++i) kept[i] = first + i;
    return;
  }
  if (work.threads_.enabled && n >= work.threads_.line_points) {
    ThinLineWithThreads(x, y, n, squared_tolerance, work, first, kept_at);
    return;
  }
  // The pending ends fall strictly from the bottom of the stack to its top, so n places are
  // enough.
  work.Reset(n);
  const PointBoxes<T>* boxes = nullptr;
  const std::int64_t scans_before_boxes = n >= kBoxedLinePoints ? kBoxesAfterScans * n : kNoBudget;
  std::int64_t scanned = 0;
  std::int32_t k = 1;
  kept[0] = 0;
  std::int32_t anchor = 0;
  std::int32_t floater = n - 1;
  work.Push(floater);
  const std::int32_t first_split = FirstSplit(x, y, n);
  if (first_split >= 0) {
    floater = first_split;
    work.Push(floater);
  }

  for (;;) {
    const std::int32_t split = SegmentSplit(anchor, floater, squared_tolerance, [&] {
      if (boxes == nullptr) {
        // Counted before the search, so the one that crosses the limit already uses the boxes;
        // they stay true because x and y are moved only after the loop.
        scanned += floater - anchor - 1;
        if (scanned > scans_before_boxes) boxes = work.BuildBoxes(x, y, n);
      }
      return FindFarthestPoint(x, y, anchor, floater, boxes);
    });
    if (split < 0) {
      // The accepted segment's end becomes the next anchor. With n = 5 and a single split at 2 the
      // stack holds 4, 2, and the pops give kept 0, 2, 4.
      work.Pop(anchor);
      kept[k++] = anchor;
      if (work.StackEmpty()) break;
      work.Peek(floater);
      continue;
    }
    floater = split;
    work.Push(floater);
    bool finished = false;
    // A split right next to the anchor leaves no interior point, so it is kept without a search,
    // as are further pending ends that are adjacent in turn.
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
    // Shifted only after both copies, which need the index within the piece.
    kept[i] += first;
  }
  n = k;
}

template <typename T>
void ThinLine(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work) {
  work.ReserveKept(n);
  ThinPiece(x, y, n, squared_tolerance, work, 0, 0);
}

template <typename T>
void ThinByPieces(T* x, T* y, std::int32_t& count, T squared_tolerance, ThinningWorkspace& work) {
  work.ReserveKept(count);
  std::int32_t total = 0;
  for (std::int32_t start = 0; start < count;) {
    const std::int32_t end = PieceEnd(x, y, start, count);
    std::int32_t m = end - start + 1;
    // m goes in as the piece's length and comes back as its kept count. If piece 0-4 keeps 3
    // points, the piece starting at 5 is joined at 3.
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

template <typename T>
void ThinByKind(LineKind kind, LineBuffer<T>& line, T squared_tolerance, ThinningWorkspace& work) {
  if (kind == LineKind::kWholeLine) {
    ThinLine(line.first.data(), line.second.data(), line.count, squared_tolerance, work);
  } else if (kind == LineKind::kPieces) {
    ThinByPieces(line.first.data(), line.second.data(), line.count, squared_tolerance, work);
  }
}

template void ThinPiece<float>(float*, float*, std::int32_t&, float, ThinningWorkspace&, std::int32_t,
                               std::int32_t);
template void ThinPiece<double>(double*, double*, std::int32_t&, double, ThinningWorkspace&, std::int32_t,
                                std::int32_t);
template void ThinLine<float>(float*, float*, std::int32_t&, float, ThinningWorkspace&);
template void ThinLine<double>(double*, double*, std::int32_t&, double, ThinningWorkspace&);
template void ThinByPieces<float>(float*, float*, std::int32_t&, float, ThinningWorkspace&);
template void ThinByPieces<double>(double*, double*, std::int32_t&, double, ThinningWorkspace&);
template void ThinByKind<float>(LineKind, LineBuffer<float>&, float, ThinningWorkspace&);
template void ThinByKind<double>(LineKind, LineBuffer<double>&, double, ThinningWorkspace&);

}  // namespace core
