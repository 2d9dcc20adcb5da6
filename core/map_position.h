#pragma once

// Where the points of a map base can lie: a latitude within 90 degrees of
// the equator and a longitude within 360 degrees of the prime meridian (a
// line may run on past the date line either way). A pair outside, such as
// the x, y of a drawing taken for degrees, is no position on the globe.

#include <cmath>

namespace core {

constexpr double kLargestLatitude = 90.0;    // degrees, north or south
constexpr double kLargestLongitude = 360.0;  // degrees, east or west

// What is wrong with a map base's point, the first fault found in this order.
enum class MapPositionFault {
  kNone,
  kNotFinite,  // a coordinate is infinite or no number
  kLatitude,   // beyond kLargestLatitude
  kLongitude,  // beyond kLargestLongitude
};

// latitude and longitude in degrees, as a map base stores them.
inline MapPositionFault FaultOfMapPosition(double latitude, double longitude) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return MapPositionFault::kNotFinite;
  if (std::fabs(latitude) > kLargestLatitude) return MapPositionFault::kLatitude;
  if (std::fabs(longitude) > kLargestLongitude) return MapPositionFault::kLongitude;
  return MapPositionFault::kNone;
}

}  // namespace core
