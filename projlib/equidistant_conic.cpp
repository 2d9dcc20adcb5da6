/*
 * Maps latitude to a distance from the cone's apex that falls linearly with meridian distance, and
 * longitude to an angle scaled by the cone constant. Initialise reduces the parameters to n, G and
 * rho0, and Forward and Inverse only read that state, so it must have returned true first. Inverse
 * recovers the signed radius and angle, then solves the series for latitude.
 */
#include "projlib/equidistant_conic.h"

#include <cmath>
#include <optional>

#include "projlib/conic.h"
#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"

namespace projlib {

bool EquidistantConic::Initialise(const ProjectionParameters& parameters, FailureReport& report) {
  report.ClearErrorCode();
  EquidistantConicState& s = state_;
  s = EquidistantConicState{};
  s.ellipsoid = EllipsoidFromAxes(parameters);
  const double a = s.ellipsoid.semi_major_axis;
  s.meridian = MeridianCoefficientsOf(s.ellipsoid, MeridianTerms::kFour);
  const MeridianCoefficients& series = s.meridian;
  const std::optional<StandardParallels> parallels = ReadStandardParallels(parameters, 401, report);
  if (!parallels) return false;
  const double phi1 = parallels->first;
  const double phi2 = parallels->second;
  s.central_meridian = parameters[5] * kDegreesToRadians;
  s.origin_latitude = 0;

  const double e = s.ellipsoid.eccentricity;
  const double m1 = ParallelRadiusFactor(e, std::sin(phi1), std::cos(phi1));
  const double ml1 = MeridianDistanceSeries(series.e0, series.e1, series.e2, phi1);
  const double m2 = ParallelRadiusFactor(e, std::sin(phi2), std::cos(phi2));
  const double ml2 = MeridianDistanceSeries(series.e0, series.e1, series.e2, phi2);
  // Nearly equal parallels would make the quotient 0 / 0. On the sphere, parallels at 30 and 60
  // degrees give (0.8660 - 0.5) / 0.5236, so n = 0.6991.
  if (std::fabs(phi1 - phi2) >= kEpsilon) {
    s.cone_constant = (m1 - m2) / (ml2 - ml1);
  } else {
    s.cone_constant = std::sin(phi2);  // the tangent cone of a single standard parallel
  }
  // G makes the radius at phi1 equal a m1 / n, which is what keeps that parallel true to scale.
  // The same example gives 1.2388 + 0.5236 = 1.7624.
  s.apex_series_distance = m1 / s.cone_constant + ml1;
  const double ml0 = MeridianDistanceSeries(series.e0, series.e1, series.e2, s.origin_latitude);
  s.origin_radius = (s.apex_series_distance - ml0) * a;
  return true;
}

bool EquidistantConic::Forward(double longitude, double latitude, PlanePoint& plane, FailureReport&) const {
  const EquidistantConicState& s = state_;
  const MeridianCoefficients& series = s.meridian;
  const double ml = MeridianDistanceSeries(series.e0, series.e1, series.e2, latitude);
  const double rho = (s.apex_series_distance - ml) * s.ellipsoid.semi_major_axis;
  // The difference is wrapped before the scaling by n, because the scaled angle no longer has a
  // period of 2 pi.
  const double theta = s.cone_constant * WrapLongitude(longitude - s.central_meridian);
  plane = ConePlanePoint(rho, theta, s.origin_radius);
  return true;
}

bool EquidistantConic::Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const {
  const EquidistantConicState& s = state_;
  const MeridianCoefficients& series = s.meridian;
  const double n = s.cone_constant;
  // A southern cone has negative radii: on the sphere, parallels at -30 and -60 degrees give n =
  // -0.6991 and G = -1.7624. The sign therefore goes into rho and both arc tangent arguments.
  const double sign = Signum(n);
  const double d = s.origin_radius - y;
  // The distance from the apex is |sqrt(x^2 + d^2)| here; the absolute value
  // clears the sign of a NaN, which ConePolarCoordinates would keep.
  const double rho = sign * std::fabs(std::sqrt(x * x + d * d));
  double theta = 0;
  // The apex has no direction; theta stays 0 there and the point gets the central meridian.
  if (rho != 0) theta = QuadrantArcTangent(sign * x, sign * d);
  const double mu = s.apex_series_distance - rho / s.ellipsoid.semi_major_axis;
  // Not checked: a latitude that failed to converge is reported and used.
  const double phi = LatitudeFromMeridianDistance(mu, series.e0, series.e1, series.e2, series.e3, report);
  geographic[1] = WrapLongitude(theta / n + s.central_meridian);
  geographic[2] = phi;
  return true;
}

}  // namespace projlib
