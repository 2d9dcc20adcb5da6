#pragma once

#include "projlib/ellipsoid.h"
#include "projlib/projection_unit.h"

namespace projlib {

// Equidistant conic with two standard parallels (one when they are equal),
// projection code 8: true to scale along every meridian, origin on the
// equator at the central meridian, no false easting or northing.
// Parameter slots: 1 a, 2 b, 3 and 4 the standard parallels (degrees),
// 5 central meridian (degrees).
struct EquidistantConicState {
  Ellipsoid ellipsoid;
  MeridianCoefficients meridian;    // four terms
  double central_meridian = 0;      // lambda0, radians
  double origin_latitude = 0;       // phi0, the equator
  double cone_constant = 0;         // n
  double apex_series_distance = 0;  // G: apex to equator, divided by a
  double origin_radius = 0;         // rho0, in the unit of a
};

class EquidistantConic final : public ProjectionUnit {
 public:
  // Refuses standard parallels equal and opposite (401).
  bool Initialise(const ProjectionParameters& parameters, FailureReport& report) override;
  // Cannot fail. Meridian distances by the three-term series, while the
  // inverse solves the four-term one: a point sent forward and back on the
  // ellipsoid comes back a few nanoradians off in latitude.
  bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const override;
  // A failing latitude iteration (23) is reported and the point completed
  // with its last estimate all the same.
  bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const override;

  const EquidistantConicState& State() const { return state_; }

 private:
  EquidistantConicState state_;
};

}  // namespace projlib
