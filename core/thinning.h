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

// Squared distance of P from the infinite straight line through A and B, by
// the case of the chord: coinciding ends, horizontal, vertical, general.
template <typename T>
T SquaredDistanceToLine(T xp, T yp, T xa, T ya, T xb, T yb) {
  if (xb == xa && yb == ya) {
    const T dx = xp - xa;
    const T dy = yp - ya;
    return dx * dx + dy * dy;
  }
  if (yb == ya) {
    const T dy = yp - ya;
    return dy * dy;
  }
  if (xb == xa) {
    const T dx = xp - xa;
    return dx * dx;
  }
  const T a = ya - yb;
  const T b = xb - xa;
  const T c = xb * ya - xa * yb;
  const T along = a * xp + (b * yp - c);
  return along * along / (a * a + b * b);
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

// ThinLine: removes the points of x[0..n-1], y[0..n-1] (points P(1) ... P(n))
// that lie strictly within the tolerance of the simplified line; the kept
// points are compacted in place, in their order, and n becomes their count.
// P(1) and P(n) are always kept. Point indices below count from 1.
template <typename T>
void ThinLine(T* x, T* y, std::int32_t& n, T squared_tolerance, ThinningWorkspace& work) {
  if (n <= 2) return;
  const auto X = [x](std::int32_t i) { return x[i - 1]; };
  const auto Y = [y](std::int32_t i) { return y[i - 1]; };

  // The interior point of Anchor..Floater farthest from their chord. The
  // first interior point always sets SplitIndex, whatever its distance, so a
  // distance that is no number (overflowing terms) cannot leave a stale split.
  std::int32_t split_index = n;
  T max_squared_distance = 0;
  const auto find_farthest_point = [&](std::int32_t anchor, std::int32_t floater) {
    max_squared_distance = 0;
    if (floater - anchor <= 1) return;
    const T xa = X(anchor), ya = Y(anchor), xb = X(floater), yb = Y(floater);
    T max = 0;
    std::int32_t split = anchor + 1;
    const auto scan = [&](auto distance) {
      for (std::int32_t k = anchor + 1; k < floater; ++k) {
        const T d = distance(X(k), Y(k));
        if (d >= max) {
          max = d;
          split = k;
        }
      }
    };
    // The chord's case and its constant terms are the same for every point.
    if (xb == xa && yb == ya) {
      scan([&](T xp, T yp) {
        const T dx = xp - xa;
        const T dy = yp - ya;
        return dx * dx + dy * dy;
      });
    } else if (yb == ya) {
      scan([&](T, T yp) {
        const T dy = yp - ya;
        return dy * dy;
      });
    } else if (xb == xa) {
      scan([&](T xp, T) {
        const T dx = xp - xa;
        return dx * dx;
      });
    } else {
      const T a = ya - yb;
      const T b = xb - xa;
      const T c = xb * ya - xa * yb;
      const T chord = a * a + b * b;
      scan([&](T xp, T yp) {
        const T along = a * xp + (b * yp - c);
        return along * along / chord;
      });
    }
    split_index = split;
    max_squared_distance = max;
  };

  std::vector<std::int32_t>& kept = work.kept_;
  work.Reset(n);
  std::int32_t k = 1;
  kept[0] = 1;
  std::int32_t anchor = 1;
  std::int32_t floater = n;
  work.Push(n);

  if (X(1) != X(n) || Y(1) != Y(n)) {
    // Not closed: first split at the interior point farthest from P(1), ties
    // to the earlier. When every interior point coincides with P(1) nothing
    // is pushed and the line is tested as one segment.
    T farthest = 0;
    std::int32_t farthest_index = 0;
    for (std::int32_t i = 2; i <= n - 1; ++i) {
      const T dx = X(1) - X(i);
      const T dy = Y(1) - Y(i);
      const T d = dx * dx + dy * dy;
      if (d > farthest) {
        farthest = d;
        farthest_index = i;
      }
    }
    if (farthest_index != 0) {
      split_index = farthest_index;
      floater = split_index;
      work.Push(floater);
    }
  }

  for (;;) {
    find_farthest_point(anchor, floater);
    // A segment with no interior point is accepted whatever the tolerance,
    // so a tolerance of 0 keeps every point exactly once.
    if (floater - anchor <= 1 || max_squared_distance < squared_tolerance) {
      work.Pop(anchor);
      kept[static_cast<std::size_t>(k++)] = anchor;
      if (work.StackEmpty()) break;
      work.Peek(floater);
      continue;
    }
    floater = split_index;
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
  for (std::int32_t i = 1; i <= k; ++i) {
    x[i - 1] = X(kept[static_cast<std::size_t>(i - 1)]);
    y[i - 1] = Y(kept[static_cast<std::size_t>(i - 1)]);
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
