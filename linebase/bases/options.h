#pragma once

// The options of the commands that look into one base.

#include <cstdint>

namespace linebase {

struct LineRange {
  std::int64_t first = 1;
  std::int64_t last = INT64_MAX;
};

}  // namespace linebase
