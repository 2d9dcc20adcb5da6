#pragma once

// Douglas-Peucker thinning driven by an explicit stack of pending floaters,
// with squared distances throughout and one extra first split for lines that
// are not closed. Written once over the coordinate type: float for drawing
// bases, double for map bases; every quantity is held and computed in that
// type, so single-precision results are the real single-precision results.

#include <cstdint>
#include <cstring>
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

// FindFarthestPoint over the interior points anchor + 1 ... floater - 1 of
// x, y (indices from 0; floater - anchor >= 2). The chord's case (coinciding
// ends, horizontal, vertical, general) and its constant terms are fixed once
// for the whole scan. Ties go to the later point (>=), and the first interior
// point always sets the index, even at distance 0, so a distance that is no
// number (overflowing terms) still leaves an interior point as the split.
template <typename T>
FarthestPoint<T> FindFarthestPoint(const T* x, const T* y, std::int32_t anchor, std::int32_t floater) {
  const T xa = x[anchor], ya = y[anchor], xb = x[floater], yb = y[floater];
  FarthestPoint<T> farthest{anchor + 1, 0};
  const auto scan = [&](auto squared_distance) {
    for (std::int32_t k = anchor + 1; k < floater; ++k) {
      const T d = squared_distance(x[k], y[k]);
      if (d >= farthest.squared_distance) {
        farthest.squared_distance = d;
        farthest.index = k;
      }
    }
    return farthest;
  };
  if (xb == xa && yb == ya) {
    return scan([&](T xp, T yp) {
      const T dx = xp - xa;
      const T dy = yp - ya;
      return dx * dx + dy * dy;
    });
  }
  if (yb == ya) {
    return scan([&](T, T yp) {
      const T dy = yp - ya;
      return dy * dy;
    });
  }
  if (xb == xa) {
    return scan([&](T xp, T) {
      const T dx = xp - xa;
      return dx * dx;
    });
  }
  const T a = ya - yb;
  const T b = xb - xa;
  const T c = xb * ya - xa * yb;
  const T a2_plus_b2 = a * a + b * b;
  return scan([&](T xp, T yp) {
    // The grouping a * xp + (b * yp - c) is part of the rule: it fixes the
    // bits of the single-precision result, which (a * xp + b * yp) - c
    // would round differently.
    const T along = a * xp + (b * yp - c);
    return along * along / a2_plus_b2;
  });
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

// The stack and kept list of one ThinLine call, kept between calls so that
// thinning a line allocates nothing once the longest line has been seen.
class ThinningWorkspace {
 public:
  explicit ThinningWorkspace(platform::Console& console) : console_(console) {}

  template <typename T>
  friend void ThinLine(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work);

 private:
  void Reset(std::int32_t capacity) {
    if (stack_.size() < static_cast<std::size_t>(capacity)) {
      stack_.resize(static_cast<std::size_t>(capacity));
      kept_.resize(static_cast<std::size_t>(capacity));
    }
    capacity_ = capacity;
    stack_top_ = 0;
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

  platform::Console& console_;
  std::vector<std::int32_t> stack_;
  std::vector<std::int32_t> kept_;
  std::int32_t capacity_ = 0;
  std::int32_t stack_top_ = 0;
};

// ThinLine: removes the points of x[0..n-1], y[0..n-1] that lie strictly
// within the tolerance of the simplified line; the kept points are compacted
// in place, in their order, and n becomes their count. The first and the
// last point are always kept. Indices count from 0.
template <typename T>
void ThinLine(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work) {
  if (n <= 2) return;
  std::vector<std::int32_t>& kept = work.kept_;
  work.Reset(n);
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
      const FarthestPoint<T> farthest = FindFarthestPoint(x, y, anchor, floater);
      accept = farthest.squared_distance < squared_tolerance;
      split = farthest.index;
    }
    if (accept) {
      work.Pop(anchor);
      kept[static_cast<std::size_t>(k++)] = anchor;
      if (work.StackEmpty()) break;
      work.Peek(floater);
      continue;
    }
    floater = split;
    work.Push(floater);
    bool finished = false;
    while (floater - anchor <= 1) {
      work.Pop(anchor);
      kept[static_cast<std::size_t>(k++)] = anchor;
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
    x[i] = x[kept[static_cast<std::size_t>(i)]];
    y[i] = y[kept[static_cast<std::size_t>(i)]];
  }
  n = k;
}

// Thinning by pieces (piece codes): a piece runs from its first point to
// PieceEnd; each piece is thinned alone and the kept pieces are joined again in
// their order. A single point left after the last closed piece is kept as a
// piece of its own.
template <typename T>
void ThinByPieces(T* x, T* y, std::int32_t& count, T squared_tolerance, ThinningWorkspace& work) {
  std::int32_t total = 0;
  for (std::int32_t start = 0; start < count;) {
    const std::int32_t end = PieceEnd(x, y, start, count);
    std::int32_t m = end - start + 1;
    ThinLine(x + start, y + start, m, squared_tolerance, work);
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
