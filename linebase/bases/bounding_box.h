#pragma once

// The smallest box around points given as x, y: the extent of a base's
// points (longitude across, latitude up in a map base) and of a drawing.

#include <algorithm>

namespace linebase {

template <typename T>
struct BoundingBox {
  bool empty = true;
  T min_x = 0, max_x = 0, min_y = 0, max_y = 0;

  void Add(T x, T y) {
    if (empty) {
      min_x = max_x = x;
      min_y = max_y = y;
      empty = false;
      return;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }

  void Add(const BoundingBox& other) {
    if (other.empty) return;
    Add(other.min_x, other.min_y);
    Add(other.max_x, other.max_y);
  }

  // The same box in another number type.
  template <typename U>
  BoundingBox<U> As() const {
    BoundingBox<U> box;
    if (empty) return box;
    box.Add(static_cast<U>(min_x), static_cast<U>(min_y));
    box.Add(static_cast<U>(max_x), static_cast<U>(max_y));
    return box;
  }
};

// The extent of a drawing, in the coordinates of the base.
using PlotBox = BoundingBox<double>;

}  // namespace linebase
