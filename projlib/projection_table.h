#pragma once

#include <memory>
#include <span>

#include "projlib/projection_unit.h"

namespace projlib {

// One item of the parameter file after the two axes.
enum class ParameterItem {
  kNumber,     // a plain number
  kLatitude,   // an angle group whose positive hemisphere is N
  kLongitude,  // an angle group whose positive hemisphere is E
};

// A row of the dispatch table: a projection code, the items its parameter
// file holds after the axes, in order (they fill slots 3 on), and its unit.
struct ProjectionEntry {
  int code;
  std::span<const ParameterItem> items;
  std::unique_ptr<ProjectionUnit> (*make)();
};

// The row of a projection code; null for a code no projection has.
const ProjectionEntry* FindProjection(int projection_code);

}  // namespace projlib
