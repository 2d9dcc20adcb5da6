#pragma once

#include "projlib/ellipsoid.h"
#include "projlib/projection_unit.h"

namespace projlib {

// Lambert conformal conic with two standard parallels (one when they are
// equal), projection code 3: origin on the equator at the central meridian,
// no false easting or northing.
// Parameter slots: 1 a, 2 b, 3 and 4 the standard parallels (degrees),
// 5 central meridian (degrees).
struct LambertConformalConicState {
  Ellipsoid ellipsoid;
  double central_meridian = 0;  // lambda0, radians
  double origin_latitude = 0;   // phi0, the equator
  double cone_constant = 0;     // n: positive with the apex over the north pole
  double radius_factor = 0;     // F: the arc of latitude phi has radius a F t(phi)^n
  double origin_radius = 0;     // rho0, in the unit of a
};

class LambertConformalConic final : public ProjectionUnit {
 public:
  // Refuses standard parallels equal and opposite (401).
  bool Initialise(const ProjectionParameters& parameters, FailureReport& report) override;
  // The pole away from the apex cannot be projected (402).
  bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const override;
  // When the latitude iteration fails (22) only the latitude is written.
  bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const override;

  const LambertConformalConicState& State() const { return state_; }

 private:
  LambertConformalConicState state_;
};

}  // namespace projlib
