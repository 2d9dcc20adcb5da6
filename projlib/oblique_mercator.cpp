/*
 * Maps the ellipsoid through the aposphere onto a Mercator grid laid along a line through two
 * points. Initialise finds B, A and E from the centre, then lambda0 and gamma0 from the two
 * points, and last the turn alpha, each step resting on the earlier ones. Forward computes u and v
 * and turns them into x and y; Inverse undoes the turn first and then works back to latitude and
 * longitude. Both only read the state, so Initialise must have returned true before them.
 */
#include "projlib/oblique_mercator.h"

#include <cmath>

#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"

namespace projlib {
namespace {

constexpr char kImproperParameter[] = " IMPROPER PARAMETER";
// Below this, G and sin(B delta) leave the azimuth of the central line at the
// first point undetermined.
constexpr double kNoDirection = 1e-8;

}  // namespace

bool ObliqueMercator::Initialise(const ProjectionParameters& parameters, FailureReport& report) {
  report.ClearErrorCode();
  ObliqueMercatorState& st = state_;
  st = ObliqueMercatorState{};
  st.ellipsoid = EllipsoidFromAxes(parameters);
  const double a = st.ellipsoid.semi_major_axis;
  const double e = st.ellipsoid.eccentricity;
  const double es = st.ellipsoid.eccentricity_squared;
  st.scale_factor = parameters[3];
  const double phic = parameters[4] * kDegreesToRadians;
  st.origin_latitude = phic;
  const double phi1 = parameters[6] * kDegreesToRadians;
  const double lambda1 = parameters[7] * kDegreesToRadians;
  const double phi2 = parameters[8] * kDegreesToRadians;
  double lambda2 = parameters[9] * kDegreesToRadians;

  // A central line needs two latitudes and a first point off the poles, and
  // the aposphere a centre off them.
  if (std::fabs(phi1 - phi2) <= kEpsilon || std::fabs(std::fabs(phi1) - kHalfPi) <= kEpsilon ||
      std::fabs(std::fabs(phic) - kHalfPi) <= kEpsilon) {
    report.Fail(2002, kImproperParameter);
    return false;
  }

  const double s = std::sin(phic);
  const double c = std::cos(phic);
  // On the sphere w, r and B are all 1, which leaves A = a k0 and d = 1 / cos(phic).
  const double w = 1.0 - es * s * s;
  const double r = std::sqrt(1.0 - es);
  const double bb = std::sqrt(1.0 + es * std::pow(c, 4.0) / (1.0 - es));
  const double aa = a * bb * st.scale_factor * r / w;
  const double t0 = ConformalFunction(e, phic, s);
  const double d = bb / (std::sqrt(w) * c) * r;
  // For a centre on the equator d is 1 in exact arithmetic, and rounding could take d * d - 1
  // below 0, hence the floor. The sign of phic picks the root: on the sphere 30 degrees gives f =
  // 1.1547 + 0.5774 and -30 degrees gives 1.1547 - 0.5774, and with t0 either way E = 1.
  const double f = Signum(phic) * std::fabs(std::sqrt(LargerOf(d * d - 1.0, 0.0))) + d;
  const double ee = std::pow(t0, bb) * f;
  st.oblique_constant_b = bb;
  st.oblique_constant_a = aa;
  st.oblique_constant_e = ee;

  const double t1 = ConformalFunction(e, phi1, std::sin(phi1));
  const double t2 = ConformalFunction(e, phi2, std::sin(phi2));
  const double h = std::pow(t1, bb);
  const double l = std::pow(t2, bb);
  double f1 = ee / h;
  double g = 0.5 * (f1 - 1.0 / f1);
  const double j = (ee * ee - l * h) / (ee * ee + l * h);
  // Equal latitudes would make l = h and p = 0, and p divides below; the check at the top keeps
  // that out.
  const double p = (l - h) / (l + h);

  // Join the two points the shorter way round.
  double delta = lambda1 - lambda2;
  // Longitudes 170 and -170 degrees differ by 340, so the second becomes 190. The difference is
  // then -20 and the midpoint 180, not 0.
  if (delta < -kPi) {
    lambda2 = lambda2 - 2.0 * kPi;
  } else if (delta > kPi) {
    lambda2 = lambda2 + 2.0 * kPi;
  }
  delta = lambda1 - lambda2;
  // The origin is the midpoint of the two longitudes less a correction for unequal distances from
  // the equator. On the sphere, latitudes of -10 and 10 degrees give l h = 1 = E^2, so j is 0 and
  // the midpoint itself is lambda0.
  const double lambda0 = 0.5 * (lambda1 + lambda2) - std::atan(std::tan(0.5 * bb * delta) * j / p) / bb;
  st.central_meridian = lambda0;

  double dlon = WrapLongitude(lambda1 - lambda0);
  // Both must be small, as only then is the quotient below 0 / 0. A small g alone is a usable
  // case: the arc tangent goes to a quarter turn, a central line along the equator.
  if (std::fabs(g) <= kNoDirection && std::fabs(std::sin(bb * dlon)) <= kNoDirection) {
    // A first point on the aposphere's equator, at the origin or opposite
    // it: the central line's azimuth comes from the second point.
    f1 = ee / l;
    g = (f1 - 1.0 / f1) / 2.0;
    dlon = WrapLongitude(lambda2 - lambda0);
  }
  const double gamma0 = std::atan(std::sin(bb * dlon) / g);
  // In exact arithmetic d sin(gamma0) is the sine of the azimuth at the centre; the clamp absorbs
  // rounding just past 1.
  const double alpha = ClampedArcSine(d * std::sin(gamma0));
  st.sin_gamma0 = std::sin(gamma0);
  st.cos_gamma0 = std::cos(gamma0);
  st.sin_alpha = std::sin(alpha);
  st.cos_alpha = std::cos(alpha);
  return true;
}

bool ObliqueMercator::Forward(double longitude, double latitude, PlanePoint& plane,
                              FailureReport& report) const {
  const ObliqueMercatorState& st = state_;
  const double aa = st.oblique_constant_a;
  const double bb = st.oblique_constant_b;
  const double phi = latitude;
  const double s = std::sin(phi);
  const double dlon = WrapLongitude(longitude - st.central_meridian);
  const double vv = std::sin(bb * dlon);
  double uu;
  double u;
  if (std::fabs(std::fabs(phi) - kHalfPi) > kEpsilon) {
    const double t = ConformalFunction(st.ellipsoid.eccentricity, phi, s);
    const double q = st.oblique_constant_e / std::pow(t, bb);
    const double ss = 0.5 * (q - 1.0 / q);
    const double tt = 0.5 * (1.0 / q + q);
    // uu is the sine of the angular distance from the central line. On the sphere ss / tt is
    // sin(phi) and 1 / tt is cos(phi), which gives the usual formula for a rotated sphere.
    uu = (ss * st.sin_gamma0 - vv * st.cos_gamma0) / tt;
    const double numerator = ss * st.cos_gamma0 + vv * st.sin_gamma0;
    const double k = std::cos(bb * dlon);
    if (std::fabs(k) >= kSphereThreshold) {
      u = std::atan(numerator / k) * aa / bb;
      // The arc tangent covers only half a turn; adding pi A / B for k < 0 places points on the
      // far side, so u runs from -pi/2 to 3 pi/2 times A / B.
      if (k < 0) u = kPi * aa / bb + u;
    } else {
      // A quarter turn of the aposphere from lambda0: the limit of the
      // arctangent from the side toward lambda0.
      u = Signum(numerator) == Signum(dlon) ? aa * dlon : -aa * dlon;
    }
  } else {
    // Limits of the other branch as t goes to 0 or infinity: the longitude term vanishes against
    // tt, and the arc tangent becomes a quarter turn with the sign of phi.
    uu = Signum(phi) * st.sin_gamma0;
    u = aa * phi / bb;
  }
  // The poles of the central line.
  if (std::fabs(std::fabs(uu) - 1.0) <= kEpsilon) {
    report.Fail(2001, "POINT PROJECTS INTO INFINITY");
    return false;
  }
  const double v = std::log((1.0 - uu) / (1.0 + uu)) * 0.5 * aa / bb;
  plane[1] = v * st.cos_alpha + u * st.sin_alpha;
  plane[2] = u * st.cos_alpha - v * st.sin_alpha;
  return true;
}

bool ObliqueMercator::Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const {
  const ObliqueMercatorState& st = state_;
  const double aa = st.oblique_constant_a;
  const double bb = st.oblique_constant_b;
  // The transpose of Forward's closing turn, so the same stored sine and cosine serve both
  // directions.
  const double v = x * st.cos_alpha - y * st.sin_alpha;
  const double u = y * st.cos_alpha + x * st.sin_alpha;
  const double q = std::exp(-bb * v / aa);
  const double ss = 0.5 * (q - 1.0 / q);
  const double tt = 0.5 * (1.0 / q + q);
  const double vv = std::sin(bb * u / aa);
  const double uu = (vv * st.cos_gamma0 + ss * st.sin_gamma0) / tt;
  // Here uu is the sine of the latitude on the aposphere. At 1 or -1 the quotient below would
  // divide by 0 or yield 0, and a pole has no longitude of its own, so it gets lambda0.
  if (std::fabs(std::fabs(uu) - 1.0) < kEpsilon) {
    geographic[1] = st.central_meridian;
    geographic[2] = Signum(uu) * kHalfPi;
    return true;
  }
  // Solves Forward's q = E / t^B for t. On the sphere uu = 0.5 gives a root of 1.7321 and t =
  // 0.5774, which is latitude 30 degrees.
  const double t = std::pow(st.oblique_constant_e / std::sqrt((1.0 + uu) / (1.0 - uu)), 1.0 / bb);
  geographic[2] = LatitudeFromConformal(st.ellipsoid.eccentricity, t, report);
  // Relies on the caller having cleared the error code, as the iteration's outcome is read from
  // there.
  if (report.ErrorCode() != 0) return false;
  const double k = std::cos(bb * u / aa);
  double theta = std::atan2(ss * st.cos_gamma0 - vv * st.sin_gamma0, k);
  // A numerator of -0 with k < 0 gives -pi; the angle is kept in (-pi, pi].
  if (theta == -kPi) theta = kPi;
  geographic[1] = WrapLongitude(st.central_meridian - theta / bb);
  return true;
}

}  // namespace projlib
