/*
 * Projects onto a cylinder: x is proportional to longitude and y to the logarithm of the conformal
 * function of latitude. Initialise must run first, as both directions scale by the a and m1 it
 * stores.
 */
#include "projlib/mercator.h"

#include <cmath>

#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"

namespace projlib {

bool Mercator::Initialise(const ProjectionParameters& parameters, FailureReport& report) {
  report.ClearErrorCode();
  MercatorState& s = state_;
  s = MercatorState{};
  s.ellipsoid = EllipsoidFromAxes(parameters);
  s.central_meridian = parameters[3] * kDegreesToRadians;
  const double phi1 = parameters[4] * kDegreesToRadians;
  const double sin_phi1 = std::sin(phi1);
  // The factor scales x and y alike. Latitude 0 gives 1; on the sphere 60 degrees gives 0.5.
  s.true_scale_radius =
      std::cos(phi1) / std::sqrt(1.0 - s.ellipsoid.eccentricity_squared * (sin_phi1 * sin_phi1));
  return true;
}

bool Mercator::Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const {
  const MercatorState& s = state_;
  const double phi = latitude;
  if (std::fabs(std::fabs(phi) - kHalfPi) <= kEpsilon) {
    report.Fail(501, "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES");
    return false;
  }
  const double a = s.ellipsoid.semi_major_axis;
  const double m1 = s.true_scale_radius;
  const double t = ConformalFunction(s.ellipsoid.eccentricity, phi, std::sin(phi));
  const double dl = WrapLongitude(longitude - s.central_meridian);
  plane[1] = a * m1 * dl;
  // The minus makes north positive, since t falls below 1 there: on the sphere 30 degrees has t =
  // 0.5774, so y = 0.5493 a m1.
  plane[2] = -a * std::log(t) * m1;
  return true;
}

bool Mercator::Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const {
  const MercatorState& s = state_;
  const double a = s.ellipsoid.semi_major_axis;
  const double m1 = s.true_scale_radius;
  const double t = std::exp(-y / (m1 * a));
  geographic[2] = LatitudeFromConformal(s.ellipsoid.eccentricity, t, report);
  // Needs an error code of 0 on entry, since a code left from an earlier call would read as a
  // failed iteration.
  if (report.ErrorCode() != 0) return false;
  geographic[1] = WrapLongitude(x / (m1 * a) + s.central_meridian);
  return true;
}

}  // namespace projlib
