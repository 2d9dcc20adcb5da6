#include "projlib/lambert_conformal_conic.h"

#include <cmath>

#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"
#include "projlib/quadrant.h"

namespace projlib {

bool LambertConformalConic::Initialise(const ProjectionParameters& parameters,
                                       FailureReport& report) {
  report.ClearErrorCode();
  LambertConformalConicState& s = state_;
  s = LambertConformalConicState{};
  const double a = parameters[1];
  const double b = parameters[2];
  s.semi_major_axis = a;
  s.semi_minor_axis = b;
  if (a == b) {
    s.eccentricity = 0;
    s.eccentricity_squared = 0;
  } else {
    const double ratio = b / a;
    s.eccentricity_squared = 1.0 - ratio * ratio;
    s.eccentricity = std::sqrt(s.eccentricity_squared);
  }
  const double e = s.eccentricity;
  const double phi1 = parameters[3] * kDegreesToRadians;
  const double phi2 = parameters[4] * kDegreesToRadians;
  // Parallels symmetric about the equator leave no cone.
  if (std::fabs(phi1 + phi2) < kEpsilon) {
    report.Fail(401, " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ", " SIDES OF EQUATOR");
    return false;
  }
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
  if (std::fabs(phi1 - phi2) < kEpsilon) {
    n = s1;  // the tangent cone of a single standard parallel
  } else {
    n = std::log(m1 / m2) / std::log(t1 / t2);
  }
  s.cone_constant = n;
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
  if (std::fabs(std::fabs(phi) - kHalfPi) > kEpsilon) {
    const double t = ConformalFunction(s.eccentricity, phi, std::sin(phi));
    rho = std::pow(t, n) * s.semi_major_axis * s.radius_factor;
  } else if (phi * n <= 0) {
    // The pole away from the apex lies at infinite distance.
    report.Fail(402, "POINT CANNOT BE PROJECTED");
    return false;
  } else {
    rho = 0;  // the apex
  }
  const double theta = n * WrapLongitude(longitude - s.central_meridian);
  plane[1] = rho * std::sin(theta);
  plane[2] = s.origin_radius - rho * std::cos(theta);
  return true;
}

bool LambertConformalConic::Inverse(double x, double y, GeographicPoint& geographic,
                                    FailureReport& report) const {
  const LambertConformalConicState& s = state_;
  const double n = s.cone_constant;
  const double sign = Signum(n);
  const double d = s.origin_radius - y;
  const double rho = sign * std::sqrt(x * x + d * d);
  double theta = 0;
  if (rho != 0) theta = QuadrantArcTangent(sign * x, sign * d);
  if (rho != 0 || n > 0) {
    const double t = std::pow(rho / (s.semi_major_axis * s.radius_factor), 1.0 / n);
    geographic[2] = LatitudeFromConformal(s.eccentricity, t, report);
    if (report.ErrorCode() != 0) return false;
  } else {
    geographic[2] = -kHalfPi;  // the apex of a southern cone
  }
  geographic[1] = WrapLongitude(theta / n + s.central_meridian);
  return true;
}

}  // namespace projlib
