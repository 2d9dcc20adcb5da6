/*
 * Projects between longitude and latitude and the plane of an equal-area cone. Initialise derives
 * the cone constant, the equal-area constant and the origin radius from the ellipsoid and the
 * parallels. Forward turns latitude into the equal-area value q, q into a radius and the longitude
 * difference into a cone angle; Inverse undoes these steps in reverse. Both only read the state
 * and divide by the cone constant, so Initialise must have returned true first. Angles are in
 * radians once the parameters are read.
 */
#include "projlib/albers.h"

#include <cmath>
#include <optional>

#include "projlib/conic.h"
#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"

namespace projlib {

bool Albers::Initialise(const ProjectionParameters& parameters, FailureReport& report) {
  report.ClearErrorCode();
  AlbersState& s = state_;
  // A repeated call starts from defaults, so nothing of an earlier setup survives, even when the
  // parallels are refused.
  s = AlbersState{};
  s.ellipsoid = EllipsoidFromAxes(parameters);
  const double a = s.ellipsoid.semi_major_axis;
  const double e = s.ellipsoid.eccentricity;
  const std::optional<StandardParallels> parallels = ReadStandardParallels(parameters, 301, report);
  if (!parallels) return false;
  const double phi1 = parallels->first;
  const double phi2 = parallels->second;
  s.central_meridian = parameters[5] * kDegreesToRadians;
  s.origin_latitude = 0;

  const double s1 = std::sin(phi1);
  const double c1 = std::cos(phi1);
  const double m1 = ParallelRadiusFactor(e, s1, c1);
  const double q1 = EqualAreaFunction(e, s1);
  const double s2 = std::sin(phi2);
  const double c2 = std::cos(phi2);
  const double m2 = ParallelRadiusFactor(e, s2, c2);
  const double q2 = EqualAreaFunction(e, s2);
  const double q0 = EqualAreaFunction(e, std::sin(s.origin_latitude));

  double n;
  // With equal parallels the quotient below would be 0 / 0; the sine is its limit. On a sphere,
  // where q is 2 sin(latitude), parallels 30 and 60 give (0.75 - 0.25) / (1.732 - 1) = 0.683.
  if (std::fabs(phi1 - phi2) < kEpsilon) {
    n = s1;  // the tangent cone of a single standard parallel
  } else {
    n = (m1 * m1 - m2 * m2) / (q2 - q1);
  }
  s.cone_constant = n;
  // Chosen so that C - n q1 is m1 squared, which gives the first parallel the radius a m1 / n.
  s.equal_area_constant = m1 * m1 + n * q1;
  s.origin_radius = a * std::sqrt(s.equal_area_constant - n * q0) / n;
  return true;
}

bool Albers::Forward(double longitude, double latitude, PlanePoint& plane, FailureReport&) const {
  const AlbersState& s = state_;
  const double n = s.cone_constant;
  const double q = EqualAreaFunction(s.ellipsoid.eccentricity, std::sin(latitude));
  const double rho = s.ellipsoid.semi_major_axis * std::sqrt(s.equal_area_constant - n * q) / n;
  // The difference is wrapped before it is scaled by n, since a full turn of longitude is less
  // than a full turn on the cone.
  const double theta = n * WrapLongitude(longitude - s.central_meridian);
  plane = ConePlanePoint(rho, theta, s.origin_radius);
  return true;
}

bool Albers::Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const {
  // A q this close to its polar value, or beyond it, is taken as the pole.
  constexpr double kPolarBand = 1e-7;
  const AlbersState& s = state_;
  const double a = s.ellipsoid.semi_major_axis;
  const double e = s.ellipsoid.eccentricity;
  const double n = s.cone_constant;
  const ConePolarPoint polar = ConePolarCoordinates(x, y, n, s.origin_radius);
  // Forward's radius solved for its square root: r is sqrt(C - n q), from which q follows.
  const double r = polar.rho * n / a;
  const double q = (s.equal_area_constant - r * r) / n;
  double phi;
  // The polar value divides by the eccentricity, so a near-sphere skips this test.
  if (e >= kSphereThreshold) {
    const double es = s.ellipsoid.eccentricity_squared;
    const double polar_q = 1.0 - (1.0 - es) / (2.0 * e) * std::log((1.0 - e) / (1.0 + e));
    // Magnitudes are compared so that one test serves both poles; the sign of q then picks the
    // pole.
    if (std::fabs(polar_q) - std::fabs(q) <= kPolarBand) {
      phi = std::copysign(kHalfPi, q);
    } else {
      phi = LatitudeFromEqualArea(e, q, report);
    }
  } else {
    phi = LatitudeFromEqualArea(e, q, report);
  }
  // A failed iteration still leaves its last estimate: the point is completed.
  geographic[2] = phi;
  geographic[1] = WrapLongitude(polar.theta / n + s.central_meridian);
  return true;
}

}  // namespace projlib
