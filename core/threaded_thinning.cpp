#include "core/threaded_thinning.h"

namespace core {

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
  const std::int32_t first_split = FirstSplit(x, y, n);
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

template void ThinLineWithThreads<float>(float*, float*, std::int32_t&, float, ThinningWorkspace&,
                                         std::int32_t, std::int32_t);
template void ThinLineWithThreads<double>(double*, double*, std::int32_t&, double, ThinningWorkspace&,
                                          std::int32_t, std::int32_t);

}  // namespace core
