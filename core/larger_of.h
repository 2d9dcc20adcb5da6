#pragma once

namespace core {

// The larger of two values; p when they are equal.
inline double LargerOf(double p, double q) { return q > p ? q : p; }

}  // namespace core
