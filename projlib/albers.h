#pragma once

#include "projlib/ellipsoid.h"
#include "projlib/projection_unit.h"

namespace projlib {

// Albers equal-area conic with two standard parallels (one when they are
// equal), projection code 2: origin on the equator at the central meridian,
// no false easting or northing.
// Parameter slots: 1 a, 2 b, 3 and 4 the standard parallels (degrees),
// 5 central meridian (degrees).
struct AlbersState {
  Ellipsoid ellipsoid;
  double central_meridian = 0;     // lambda0, radians
  double origin_latitude = 0;      // phi0, the equator
  double cone_constant = 0;        // n: positive with the apex over the north pole
  double equal_area_constant = 0;  // C: the arc of latitude phi has radius a sqrt(C - n q) / n
  double origin_radius = 0;        // rho0, in the unit of a
};

class Albers final : public ProjectionUnit {
 public:
  // Refuses standard parallels equal and opposite (301).
  bool Initialise(const ProjectionParameters& parameters, FailureReport& report) override;
  // Cannot fail.
  bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const override;
  // A failing latitude iteration (21) is reported, and the point is completed
  // with its last estimate all the same.
  bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const override;

  const AlbersState& State() const { return state_; }

 private:
  AlbersState state_;
};

}  // namespace projlib
