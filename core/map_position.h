#pragma once

// Where the points of a map base can lie: a latitude within 90 degrees of
// the equator and a longitude within 360 degrees of the prime meridian (a
// line may run on past the date line either way). A pair outside, such as
// the x, y of a drawing taken for degrees, is no position on the globe. And
// when two positions are the same point, and on which side of the date line a
// point is written.

#include <algorithm>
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

// A point of a map base, in degrees.
struct MapPosition {
  double latitude;
  double longitude;
};

// Two map positions are the same point when their latitudes, and their
// longitudes taken modulo 360, lie this close (degrees; about 0.1 m on the
// ground). A kept point that has been projected to the plane and back comes
// back this close to the point it was read as, and perhaps on the other side
// of the date line (180.3 E as -179.7): the inverses of the projections
// return a point to within 2e-7 degrees (the equidistant conic's) or far
// less.
constexpr double kSamePointDegrees = 1e-6;

// The difference to - from of two longitudes (degrees), taken modulo 360
// into (-180, 180].
inline double LongitudeDifference(double to, double from) {
  double difference = std::fmod(to - from, 360.0);
  if (difference > 180.0) {
    difference -= 360.0;
  } else if (difference <= -180.0) {
    difference += 360.0;
  }
  return difference;
}

// A longitude brought within 180 degrees of the longitude it stands for, by
// whole turns: a kept point comes back from a projection's inverse with its
// longitude in [-180, 180], perhaps on the other side of the date line than
// it was read (179.99999999999997 as -180), and is written on the side it was
// read on. A longitude within 180 degrees of the one read, or no number, is
// returned as it is.
inline double LongitudeBeside(double longitude, double read) {
  const double difference = longitude - read;
  if (!(std::fabs(difference) > 180.0) || !std::isfinite(difference)) return longitude;
  return longitude - 360.0 * std::round(difference / 360.0);
}

// Whether a and b are the same point, by kSamePointDegrees; never when a
// coordinate is no number.
inline bool SameMapPoint(const MapPosition& a, const MapPosition& b) {
  return std::fabs(a.latitude - b.latitude) <= kSamePointDegrees &&
         std::fabs(LongitudeDifference(a.longitude, b.longitude)) <= kSamePointDegrees;
}

// How far apart a and b lie: the larger of the differences of their
// latitudes and of their longitudes taken modulo 360 (degrees).
inline double MapPointsApart(const MapPosition& a, const MapPosition& b) {
  return std::max(std::fabs(a.latitude - b.latitude),
                  std::fabs(LongitudeDifference(a.longitude, b.longitude)));
}

}  // namespace core
