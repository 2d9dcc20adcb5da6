#pragma once

// How far a dropped point lies from the kept line: the distance to the chord
// between its kept neighbours, A and B. In the plane the chord is the
// segment AB; on the ellipsoid it is the geodesic from A to B. Either way
// the distance is to the nearest point of the chord: the foot of the
// perpendicular where it falls between A and B, else the nearer end.

#include <GeographicLib/Geodesic.hpp>

#include <cstdint>

namespace linebase {

// Calls measure(i, a, b) for each point i of a line of count points that is
// not among its kept points, kept[0] ... kept[n - 1] (increasing indices in
// the line): a and b are the places in kept of the kept points around it,
// the same one beyond the ends of the kept line. Nothing when none is kept.
template <typename Measure>
void EachDroppedPoint(std::int32_t count, const std::int32_t* kept, std::int32_t n, Measure&& measure) {
  if (n == 0) return;
  for (std::int32_t i = 0; i < kept[0]; ++i) measure(i, 0, 0);
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    for (std::int32_t i = kept[k] + 1; i < kept[k + 1]; ++i) measure(i, k, k + 1);
  }
  for (std::int32_t i = kept[n - 1] + 1; i < count; ++i) measure(i, n - 1, n - 1);
}

// x, y of P, A and B; the distance in their unit.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by);

class GeodesicDistance {
 public:
  // The ellipsoid of semi-major axis a and semi-minor axis b (b = a: the
  // sphere); distances come in the unit of the axes.
  GeodesicDistance(double semi_major_axis, double semi_minor_axis);

  // Latitudes and longitudes of P, A and B in degrees.
  double ToGeodesic(double lat_p, double lon_p, double lat_a, double lon_a, double lat_b, double lon_b) const;
  // The length of the geodesic between A and B.
  double Between(double lat_a, double lon_a, double lat_b, double lon_b) const;

 private:
  GeographicLib::Geodesic geodesic_;
  double tolerance_;  // of the foot's place along the geodesic
};

}  // namespace linebase
