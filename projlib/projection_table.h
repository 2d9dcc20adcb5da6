#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "projlib/projection_unit.h"

namespace projlib {

// One item of the parameter file after the two axes.
enum class ParameterItem {
  kNumber,     // a plain number
  kLatitude,   // an angle group whose positive hemisphere is N
  kLongitude,  // an angle group whose positive hemisphere is E
};

// An item of a projection's parameter file: its kind and what it is, as the
// messages about the file name it ("central meridian"; an angle group's
// numbers and letter are "degrees of the central meridian" ...).
struct ParameterEntry {
  ParameterItem item;
  std::string_view name;
};

// A row of the dispatch table: a projection code, the items its parameter
// file holds after the axes, in order (they fill slots 3 on), its unit, its
// name, and where it is centred, told from its slots ("central meridian
// 75 W").
struct ProjectionEntry {
  int code;
  std::span<const ParameterEntry> items;
  std::unique_ptr<ProjectionUnit> (*make)();
  std::string_view name;  // "transverse Mercator"
  std::string (*centre)(const ProjectionParameters& parameters);
};

// The row of a projection code; null for a code no projection has.
const ProjectionEntry* FindProjection(int projection_code);

}  // namespace projlib
