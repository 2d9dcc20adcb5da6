#pragma once

#include "projlib/ellipsoid.h"
#include "projlib/projection_unit.h"

namespace projlib {

// Transverse Mercator, projection codes 1 and 6: origin on the equator at the
// central meridian, scale factor k0 on the central meridian, no false easting
// or northing. Power series on the ellipsoid, closed formulas on the sphere
// (or when the eccentricity is below kSphereThreshold).
// Parameter slots: 1 a, 2 b, 3 central meridian (degrees), 4 k0.
struct TransverseMercatorState {
  Ellipsoid ellipsoid;
  MeridianCoefficients meridian;        // three terms: e3 stays 0
  double central_meridian = 0;          // lambda0, radians
  double scale_factor = 0;              // k0
  double origin_latitude = 0;           // phi0
  double origin_meridian_distance = 0;  // M0
  bool sphere_flag = true;
  double second_eccentricity_squared = 0;  // ep2, ellipsoid only
};

class TransverseMercator final : public ProjectionUnit {
 public:
  // Cannot fail.
  bool Initialise(const ProjectionParameters& parameters, FailureReport& report) override;
  // On the sphere a point 90 degrees from the central meridian on the equator
  // projects into infinity (901).
  bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const override;
  // On the ellipsoid the footpoint iteration may fail (23); nothing is
  // written then.
  bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const override;

  const TransverseMercatorState& State() const { return state_; }

 private:
  TransverseMercatorState state_;
};

}  // namespace projlib
