#pragma once

// A map base's point that is no position on the globe, in words, for the
// import that refuses it and for info that finds it.

#include <string>

#include "core/map_position.h"
#include "linebase/bases/text_output.h"

namespace linebase {

// "latitude 5000 lies beyond 90 degrees north or south"; empty for kNone.
inline std::string MapPositionFaultText(core::MapPositionFault fault, double latitude, double longitude) {
  switch (fault) {
    case core::MapPositionFault::kNone:
      break;
    case core::MapPositionFault::kNotFinite:
      return "latitude " + Shortest(latitude) + ", longitude " + Shortest(longitude) +
             " is not a pair of finite numbers";
    case core::MapPositionFault::kLatitude:
      return "latitude " + Shortest(latitude) + " lies beyond " + Shortest(core::kLargestLatitude) +
             " degrees north or south";
    case core::MapPositionFault::kLongitude:
      return "longitude " + Shortest(longitude) + " lies beyond " + Shortest(core::kLargestLongitude) +
             " degrees east or west";
  }
  return "";
}

}  // namespace linebase
