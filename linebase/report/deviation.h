#pragma once

// How far a dropped point lies from the kept line: the distance to the chord
// between its kept neighbours, A and B. In the plane the chord is the
// segment AB; on the ellipsoid it is the geodesic from A to B. Either way
// the distance is to the nearest point of the chord: the foot of the
// perpendicular where it falls between A and B, else the nearer end.

#include <GeographicLib/Geodesic.hpp>

namespace linebase {

// x, y of P, A and B; the distance in their unit.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by);

class GeodesicDistance {
 public:
  // The ellipsoid of semi-major axis a and semi-minor axis b (b = a: the
  // sphere); distances come in the unit of the axes.
  GeodesicDistance(double semi_major_axis, double semi_minor_axis);

  // Latitudes and longitudes of P, A and B in degrees.
  double ToGeodesic(double lat_p, double lon_p, double lat_a, double lon_a, double lat_b, double lon_b) const;

 private:
  GeographicLib::Geodesic geodesic_;
  double tolerance_;  // of the foot's place along the geodesic
};

}  // namespace linebase
