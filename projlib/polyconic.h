#pragma once

#include "projlib/ellipsoid.h"
#include "projlib/failure_report.h"
#include "projlib/projection_unit.h"

namespace projlib {

// The ordinary polyconic, projection code 5: every parallel an arc of its own
// tangent cone, true to scale along the central meridian; origin on the
// equator at the central meridian, no false easting or northing.
// Parameter slots: 1 a, 2 b, 3 central meridian (degrees).
struct PolyconicState {
  Ellipsoid ellipsoid;
  MeridianCoefficients meridian;        // three terms: e3 stays 0
  double central_meridian = 0;          // lambda0, radians
  double origin_latitude = 0;           // phi0, the equator
  double origin_meridian_distance = 0;  // M0
};

// A latitude of the polyconic inverse with its C = tan(phi) sqrt(1 - es sin^2 phi).
struct PolyconicLatitude {
  double latitude;  // radians
  double c;
};

// Newton iteration for the latitude whose parallel's arc passes through the
// plane point, given A = (y + M0) / a and B = A^2 + (x / a)^2; failure code 24.
// Like the shared iterations it returns the estimate from which the
// converging correction was computed.
PolyconicLatitude LatitudeFromPolyconic(double es, double e0, double e1, double e2, double e3, double big_a,
                                        double big_b, FailureReport& report);

class Polyconic final : public ProjectionUnit {
 public:
  // Cannot fail.
  bool Initialise(const ProjectionParameters& parameters, FailureReport& report) override;
  // Cannot fail.
  bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const override;
  // When the latitude iteration fails (24) nothing is written.
  bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const override;

  const PolyconicState& State() const { return state_; }

 private:
  PolyconicState state_;
};

}  // namespace projlib
