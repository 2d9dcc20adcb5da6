#pragma once

#include <cstdint>
#include <vector>

namespace core {

// The points of one line in stored order, in arrays that grow to the longest
// line read and are reused for every line.
template <typename T>
struct LineBuffer {
  std::vector<T> first;   // x, or latitude
  std::vector<T> second;  // y, or longitude
  std::int32_t count = 0;
};

}  // namespace core
