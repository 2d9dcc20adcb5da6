#pragma once

#include "projlib/ellipsoid.h"
#include "projlib/projection_unit.h"

namespace projlib {

// Oblique Mercator through two points of the central line, projection code 7.
// The ellipsoid is mapped conformally onto the aposphere (constants B, A, E),
// then onto oblique coordinates, u along the central line and v across it,
// which the angle alpha turns into x and y. The origin of (u, v) lies on the
// central line at lambda0; no false easting or northing.
// Parameter slots: 1 a, 2 b, 3 scale factor k0 at the centre, 4 centre
// latitude, 6 and 7 latitude and longitude of the first point, 8 and 9 of
// the second (degrees); slot 5 is not read.
struct ObliqueMercatorState {
  Ellipsoid ellipsoid;
  double scale_factor = 0;                // k0
  double origin_latitude = 0;             // phic, radians
  double oblique_constant_b = 0;          // B
  double oblique_constant_a = 0;          // A
  double oblique_constant_e = 0;          // E
  double central_meridian = 0;            // lambda0 of the (u, v) origin, radians
  double sin_gamma0 = 0, cos_gamma0 = 0;  // azimuth of the central line on the aposphere
  double sin_alpha = 0, cos_alpha = 0;    // turn from (v, u) to (x, y)
};

class ObliqueMercator final : public ProjectionUnit {
 public:
  // Refuses, in this order, points of equal latitude, a first point on a
  // pole and a centre on a pole (2002).
  bool Initialise(const ProjectionParameters& parameters, FailureReport& report) override;
  // The two poles of the central line lie at infinity (2001).
  bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const override;
  // When the latitude iteration fails (22) only the latitude is written.
  bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const override;

  const ObliqueMercatorState& State() const { return state_; }

 private:
  ObliqueMercatorState state_;
};

}  // namespace projlib
