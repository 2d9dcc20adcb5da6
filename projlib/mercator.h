#pragma once

#include "projlib/ellipsoid.h"
#include "projlib/projection_unit.h"

namespace projlib {

// The normal, equatorial Mercator, projection code 4: the central
// meridian maps to x = 0 and the equator to y = 0, no false easting or
// northing.
// Parameter slots: 1 a, 2 b, 3 central meridian (degrees), 4 latitude of true
// scale (degrees; the parameter file leaves it 0 for this code).
struct MercatorState {
  Ellipsoid ellipsoid;
  double central_meridian = 0;   // lambda0, radians
  double true_scale_radius = 0;  // m1: radius of the parallel of true scale over a
};

class Mercator final : public ProjectionUnit {
 public:
  // Cannot fail.
  bool Initialise(const ProjectionParameters& parameters, FailureReport& report) override;
  // The poles lie at infinite distance (501).
  bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const override;
  // When the latitude iteration fails (22) only the latitude is written.
  bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const override;

  const MercatorState& State() const { return state_; }

 private:
  MercatorState state_;
};

}  // namespace projlib
