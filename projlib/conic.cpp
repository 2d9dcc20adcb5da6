/*
 * Holds the steps conic projections share: reading and checking the standard parallels, and
 * converting between plane points and polar coordinates about the apex.
 */
#include "projlib/conic.h"

#include <cmath>

#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"

namespace projlib {

std::optional<StandardParallels> ReadStandardParallels(const ProjectionParameters& parameters,
                                                       double failure_code, FailureReport& report) {
  const double phi1 = parameters[3] * kDegreesToRadians;
  const double phi2 = parameters[4] * kDegreesToRadians;
  // Two parallels on the equator also add up to 0 and are refused.
  if (std::fabs(phi1 + phi2) < kEpsilon) {
    report.Fail(failure_code, " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ", " SIDES OF EQUATOR");
    return std::nullopt;
  }
  return StandardParallels{phi1, phi2};
}

PlanePoint ConePlanePoint(double rho, double theta, double origin_radius) {
  return PlanePoint(rho * std::sin(theta), origin_radius - rho * std::cos(theta));
}

ConePolarPoint ConePolarCoordinates(double x, double y, double n, double origin_radius) {
  // When n is negative, rho and the origin radius are negative too. Turning both arguments by the
  // sign keeps theta at 0 on the central meridian: with origin radius -5, the point (0, 0) has d =
  // -5, rho = -5 and theta 0, not half a turn.
  const double sign = Signum(n);
  const double d = origin_radius - y;
  ConePolarPoint polar{sign * std::sqrt(x * x + d * d), 0};
  if (polar.rho != 0) polar.theta = QuadrantArcTangent(sign * x, sign * d);
  return polar;
}

}  // namespace projlib
