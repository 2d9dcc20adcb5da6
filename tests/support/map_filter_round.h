#pragma once

// The round a map filter makes with one line (forward, times 1000, thinned,
// divided by 1000, inverse), computed with the projection module and the
// thinning directly, for whole runs of takvur to be compared with.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/thinning.h"
#include "platform/memory_console.h"
#include "platform/text_items.h"
#include "projlib/projection.h"
#include "projlib/projection_parameters.h"

namespace testing_support {

using MapPoints = std::vector<std::array<double, 2>>;  // (latitude, longitude)

// The line as the map filter must write it, for the parameter file given as
// text: every point forward, times 1000, thinned whole or by pieces, each
// kept point divided by 1000 and inverse.
inline MapPoints ProjectThinAndReturn(const std::string& parameter_file, const MapPoints& line,
                                      double tolerance, bool pieces) {
  platform::MemoryConsole console;
  platform::TextItemReader items("P", parameter_file);
  int code = 0;
  projlib::ProjectionParameters parameters;
  projlib::ReadProjectionParameters(items, console, code, parameters);
  projlib::ProjectionModule module(console);
  int previous = 0;
  projlib::GeographicPoint geographic;
  projlib::PlanePoint plane;
  std::vector<double> x, y;
  for (const auto& p : line) {
    geographic[1] = p[1];
    geographic[2] = p[0];
    EXPECT_TRUE(module.ProjectPoint(geographic, plane, previous, code, projlib::kForward, parameters));
    x.push_back(plane[1] * 1000);
    y.push_back(plane[2] * 1000);
  }
  std::int32_t n = static_cast<std::int32_t>(x.size());
  core::ThinningWorkspace work(console);
  if (pieces) {
    core::ThinByPieces(x.data(), y.data(), n, tolerance * tolerance, work);
  } else {
    core::ThinLine(x.data(), y.data(), n, tolerance * tolerance, work);
  }
  MapPoints result;
  for (std::int32_t k = 0; k < n; ++k) {
    plane[1] = x[k] / 1000;
    plane[2] = y[k] / 1000;
    EXPECT_TRUE(module.ProjectPoint(geographic, plane, previous, code, projlib::kInverse, parameters));
    result.push_back({geographic[2], geographic[1]});
  }
  EXPECT_EQ(console.Output(), "");
  return result;
}

}  // namespace testing_support
