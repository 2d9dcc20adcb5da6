#pragma once

// The options of the commands that look into one base.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace linebase {

struct LineRange {
  std::int64_t first = 1;
  std::int64_t last = INT64_MAX;
};

// Steps between neighbouring points of a map base, each as latitude,
// longitude of its two ends in degrees, measured into lengths (one a step,
// in order): metres on WGS 84 geodesics, as the report measures the
// deviations of compare, on all cores (the command line gives it).
using MapStep = std::array<double, 4>;
using MapDistance = std::function<void(const std::vector<MapStep>& steps, double* lengths)>;

struct InfoOptions {
  bool json = false;  // the findings as JSON
  MapDistance map_distance;
};

}  // namespace linebase
