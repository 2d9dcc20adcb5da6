/*
 * Projects points around a central meridian and back, with closed formulas on a sphere and
 * truncated series on an ellipsoid. Initialise chooses between the two once, from the
 * eccentricity, and stores the constants that Forward and Inverse then only read, so it must run
 * first. Both steps gather their results in locals and write them at the end, so a failed step
 * leaves the output point untouched.
 */
#include "projlib/transverse_mercator.h"

#include <cmath>

#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"

namespace projlib {

bool TransverseMercator::Initialise(const ProjectionParameters& parameters, FailureReport& report) {
  report.ClearErrorCode();
  TransverseMercatorState& s = state_;
  // The reset keeps values of an earlier setup from surviving, since the second eccentricity is
  // assigned only for an ellipsoid.
  s = TransverseMercatorState{};
  s.ellipsoid = EllipsoidFromAxes(parameters);
  const double a = s.ellipsoid.semi_major_axis;
  const double es = s.ellipsoid.eccentricity_squared;
  s.meridian = MeridianCoefficientsOf(s.ellipsoid, MeridianTerms::kThree);
  const MeridianCoefficients& series = s.meridian;
  s.central_meridian = parameters[3] * kDegreesToRadians;
  s.scale_factor = parameters[4];
  s.origin_latitude = 0;
  // At latitude 0 each term of the series is 0, so this distance is 0 and y counts from the
  // equator.
  s.origin_meridian_distance = a * MeridianDistanceSeries(series.e0, series.e1, series.e2, s.origin_latitude);
  s.sphere_flag = true;
  if (s.ellipsoid.eccentricity >= kSphereThreshold) {
    s.sphere_flag = false;
    s.second_eccentricity_squared = es / (1.0 - es);
  }
  return true;
}

bool TransverseMercator::Forward(double longitude, double latitude, PlanePoint& plane,
                                 FailureReport& report) const {
  const TransverseMercatorState& s = state_;
  const MeridianCoefficients& series = s.meridian;
  const double a = s.ellipsoid.semi_major_axis;
  const double k0 = s.scale_factor;
  // Wrapping takes the short way round: with the central meridian at 170 E, a point at 170 W
  // differs by -340 degrees, which becomes 20.
  const double dl = WrapLongitude(longitude - s.central_meridian);
  const double phi = latitude;
  double x;
  double y;
  if (s.sphere_flag) {
    const double b = std::sin(dl) * std::cos(phi);
    // b reaches +-1 on the equator a quarter turn from the central meridian, where the logarithm
    // below would have a zero numerator or denominator.
    if (std::fabs(std::fabs(b) - 1.0) <= kEpsilon) {
      report.Fail(901, "POINT PROJECTS INTO INFINITY");
      return false;
    }
    x = 0.5 * a * k0 * std::log((1.0 + b) / (1.0 - b));
    double con = ArcCosine(std::cos(dl) * std::cos(phi) / std::sqrt(1.0 - b * b));
    // The arccosine lies in [0, pi] and has lost the hemisphere, so southern latitudes get their
    // sign back here.
    if (phi < 0) con = -con;
    y = a * k0 * (con - s.origin_latitude);
  } else {
    const double es = s.ellipsoid.eccentricity_squared;
    const double ep2 = s.second_eccentricity_squared;
    const double sin_phi = std::sin(phi);
    const double cos_phi = std::cos(phi);
    // The series run in powers of this value. On the central meridian it is 0, which leaves x = 0
    // and y as the scaled meridian distance alone.
    const double al = cos_phi * dl;
    const double als = al * al;
    const double c = ep2 * (cos_phi * cos_phi);
    const double tq = std::tan(phi);
    const double t = tq * tq;
    const double n = a / std::sqrt(1.0 - es * (sin_phi * sin_phi));
    const double ml = a * MeridianDistanceSeries(series.e0, series.e1, series.e2, phi);
    const double t1 = 5.0 - 18.0 * t + t * t + 72.0 * c - 58.0 * ep2;
    const double t2 = 1.0 + als * (1.0 - t + c + als * t1 / 20.0) / 6.0;
    x = k0 * n * al * t2;
    const double t3 =
        5.0 - t + 9.0 * c + 4.0 * (c * c) + als * (61.0 - 58.0 * t + t * t + 600.0 * c - 330.0 * ep2) / 30.0;
    y = k0 * (ml - s.origin_meridian_distance + n * tq * als * (0.5 + als * t3 / 24.0));
  }
  plane[1] = x;
  plane[2] = y;
  return true;
}

bool TransverseMercator::Inverse(double x, double y, GeographicPoint& geographic,
                                 FailureReport& report) const {
  const TransverseMercatorState& s = state_;
  const MeridianCoefficients& series = s.meridian;
  const double a = s.ellipsoid.semi_major_axis;
  const double k0 = s.scale_factor;
  const double lambda0 = s.central_meridian;
  double lon;
  double lat;
  if (s.sphere_flag) {
    const double f = std::exp(x / (a * k0));
    const double g = 0.5 * (f - 1.0 / f);
    const double tm = s.origin_latitude + y / (a * k0);
    const double h = std::cos(tm);
    // g is the hyperbolic sine of x / (a * k0), and 1 - h * h the squared sine of tm. With x = 0
    // and tm = 30 degrees this is the arcsine of 0.5, again 30 degrees. The root drops the sign,
    // which the next line restores from tm.
    lat = ClampedArcSine(std::sqrt((1.0 - h * h) / (1.0 + g * g)));
    if (tm < 0) lat = -lat;
    // Both are 0 only at a pole, where longitude is undefined and the arctangent would answer with
    // an arbitrary quarter turn.
    if (g != 0 || h != 0) {
      // The quotient's arctangent alone gives only the half-plane of the
      // central meridian; beyond 90 degrees from it (h < 0) the longitude
      // lies a half turn away.
      lon = WrapLongitude(QuadrantArcTangent(g, h) + lambda0);
    } else {
      lon = lambda0;
    }
  } else {
    const double es = s.ellipsoid.eccentricity_squared;
    const double ep2 = s.second_eccentricity_squared;
    const double con = (y / k0 + s.origin_meridian_distance) / a;
    const double phi1 = LatitudeFromMeridianDistance(con, series.e0, series.e1, series.e2, series.e3, report);
    // The iteration returns an estimate even when it fails, so only the error code tells. The code
    // must therefore be 0 on entry, or an older failure would end this call too.
    if (report.ErrorCode() != 0) return false;
    if (std::fabs(phi1) >= kHalfPi) {
      // The footpoint lies at or beyond the pole.
      lat = std::copysign(kHalfPi, phi1);
      // The series below divides by the cosine of the footpoint latitude, so this case skips it
      // and x has no effect.
      lon = lambda0;
    } else {
      const double sin_phi = std::sin(phi1);
      const double cos_phi = std::cos(phi1);
      const double tq = std::tan(phi1);
      const double c = ep2 * (cos_phi * cos_phi);
      const double cs = c * c;
      const double t = tq * tq;
      const double ts = t * t;
      const double q = 1.0 - es * (sin_phi * sin_phi);
      const double n = a / std::sqrt(q);
      const double r = (1.0 - es) * n / q;
      const double d = x / (n * k0);
      const double ds = d * d;
      const double t1 = 61.0 + 90.0 * t + 298.0 * c + 45.0 * ts - 252.0 * ep2 - 3.0 * cs;
      const double t2 = 5.0 + 3.0 * t + 10.0 * c - 4.0 * cs - 9.0 * ep2 - ds * t1 / 30.0;
      // The footpoint is the point of the central meridian with the same y; the correction moves
      // it by even powers of d, so x and -x give the same latitude, and x = 0 gives phi1 itself.
      lat = phi1 - (n * tq * ds / r) * (0.5 - ds * t2 / 24.0);
      const double t3 = 5.0 - 2.0 * c + 28.0 * t - 3.0 * cs + 8.0 * ep2 + 24.0 * ts;
      lon = WrapLongitude(lambda0 + d * (1.0 - ds * (1.0 + 2.0 * t + c - ds * t3 / 20.0) / 6.0) / cos_phi);
    }
  }
  geographic[1] = lon;
  geographic[2] = lat;
  return true;
}

}  // namespace projlib
