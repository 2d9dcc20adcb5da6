/*
 * Projects conformally onto a cone by raising the conformal function t of the latitude to the
 * power n. Initialise derives n, F and rho0 from the standard parallels, and the two transforms
 * only read them, so it must have returned true first. Forward turns latitude into a radius and
 * longitude into an angle; Inverse takes the polar form of the plane point and undoes the power
 * before solving for latitude.
 */
#include "projlib/lambert_conformal_conic.h"

#include <cmath>
#include <optional>

#include "projlib/conic.h"
#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"

namespace projlib {

bool LambertConformalConic::Initialise(const ProjectionParameters& parameters, FailureReport& report) {
  report.ClearErrorCode();
  LambertConformalConicState& s = state_;
  s = LambertConformalConicState{};
  s.ellipsoid = EllipsoidFromAxes(parameters);
  const double a = s.ellipsoid.semi_major_axis;
  const double e = s.ellipsoid.eccentricity;
  const std::optional<StandardParallels> parallels = ReadStandardParallels(parameters, 401, report);
  if (!parallels) return false;
  const double phi1 = parallels->first;
  const double phi2 = parallels->second;
  s.central_meridian = parameters[5] * kDegreesToRadians;
  s.origin_latitude = 0;

  const double s1 = std::sin(phi1);
  const double c1 = std::cos(phi1);
  const double m1 = ParallelRadiusFactor(e, s1, c1);
  const double t1 = ConformalFunction(e, phi1, s1);
  const double s2 = std::sin(phi2);
  const double c2 = std::cos(phi2);
  const double m2 = ParallelRadiusFactor(e, s2, c2);
  const double t2 = ConformalFunction(e, phi2, s2);
  const double t0 = ConformalFunction(e, s.origin_latitude, std::sin(s.origin_latitude));

  double n;
  // Equal parallels would make both logarithms 0. On the sphere, 30 and 60 degrees give ln(1.7321)
  // / ln(2.1547) = 0.5493 / 0.7677, so n = 0.7156.
  if (std::fabs(phi1 - phi2) < kEpsilon) {
    n = s1;  // the tangent cone of a single standard parallel
  } else {
    n = std::log(m1 / m2) / std::log(t1 / t2);
  }
  s.cone_constant = n;
  // F is set so that F t1^n = m1 / n, the radius that makes the first parallel true to scale. It
  // takes the sign of n.
  s.radius_factor = m1 / (std::pow(t1, n) * n);
  s.origin_radius = std::pow(t0, n) * a * s.radius_factor;
  return true;
}

bool LambertConformalConic::Forward(double longitude, double latitude, PlanePoint& plane,
                                    FailureReport& report) const {
  const LambertConformalConicState& s = state_;
  const double n = s.cone_constant;
  const double phi = latitude;
  double rho;
  // At a pole the power of t is replaced by its limit. With n > 0 the north pole is the apex and
  // the south pole is refused; n < 0 swaps the two.
  if (std::fabs(std::fabs(phi) - kHalfPi) > kEpsilon) {
    const double t = ConformalFunction(s.ellipsoid.eccentricity, phi, std::sin(phi));
    rho = std::pow(t, n) * s.ellipsoid.semi_major_axis * s.radius_factor;
  } else if (phi * n <= 0) {
    // The pole away from the apex lies at infinite distance.
    report.Fail(402, "POINT CANNOT BE PROJECTED");
    return false;
  } else {
    rho = 0;  // the apex
  }
  const double theta = n * WrapLongitude(longitude - s.central_meridian);
  plane = ConePlanePoint(rho, theta, s.origin_radius);
  return true;
}

bool LambertConformalConic::Inverse(double x, double y, GeographicPoint& geographic,
                                    FailureReport& report) const {
  const LambertConformalConicState& s = state_;
  const double n = s.cone_constant;
  const ConePolarPoint polar = ConePolarCoordinates(x, y, n, s.origin_radius);
  // For n < 0 the exponent 1 / n is negative, and a rho of 0 would give an infinite t, so the
  // southern apex takes the other branch. For n > 0 the power is simply 0.
  if (polar.rho != 0 || n > 0) {
    const double t = std::pow(polar.rho / (s.ellipsoid.semi_major_axis * s.radius_factor), 1.0 / n);
    geographic[2] = LatitudeFromConformal(s.ellipsoid.eccentricity, t, report);
    // The test reads the shared error code, so the code must be 0 on entry; ProjectPoint clears it
    // before it calls an inverse.
    if (report.ErrorCode() != 0) return false;
  } else {
    geographic[2] = -kHalfPi;  // the apex of a southern cone
  }
  geographic[1] = WrapLongitude(polar.theta / n + s.central_meridian);
  return true;
}

}  // namespace projlib
