/*
 * Draws each parallel as an arc of its own cone, centred on the central meridian, so x and y both
 * depend on latitude and longitude together. Forward is therefore a closed formula, while Inverse
 * must iterate for the latitude before it can find the longitude. Both handle a narrow band at the
 * equator separately, where the arc's radius grows without bound. Initialise has to run first to
 * store the ellipsoid, the series and the central meridian.
 */
#include "projlib/polyconic.h"

#include <cmath>

#include "projlib/projection_constants.h"
#include "projlib/projection_math.h"

namespace projlib {
namespace {

// Latitudes and plane northings this close to the equator take the straight
// equator formulas, where the cone of the parallel degenerates to a cylinder.
constexpr double kEquatorBand = kSphereThreshold;

}  // namespace

// Needs a big_a away from 0, because both c and s2 are divisors and vanish at the equator;
// Polyconic::Inverse handles that band itself. It corrects phi until the step is at most 1e-11
// radians, or reports 24 after 15 corrections.
PolyconicLatitude LatitudeFromPolyconic(double es, double e0, double e1, double e2, double e3, double big_a,
                                        double big_b, FailureReport& report) {
  constexpr int kMaxCorrections = 15;
  constexpr double kTolerance = 1e-11;
  // A is the exact answer for a sphere on the central meridian: with A = 0.5 and B = 0.25, m is
  // 0.5, k1 comes to 0 and the first pass returns.
  double phi = big_a;
  double result = big_a;
  double c = 0;
  for (int i = 0; i < kMaxCorrections; ++i) {
    const double s = std::sin(phi);
    c = std::tan(phi) * std::sqrt(1.0 - es * s * s);
    const double s2 = std::sin(2.0 * phi);
    const double m = e0 * phi - e1 * s2 + e2 * std::sin(4.0 * phi) - e3 * std::sin(6.0 * phi);
    // The derivative of m with respect to phi; a change to the series above must be made here too.
    const double mp =
        e0 - 2.0 * e1 * std::cos(2.0 * phi) + 4.0 * e2 * std::cos(4.0 * phi) - 6.0 * e3 * std::cos(6.0 * phi);
    const double k1 = 2.0 * m + c * (m * m + big_b) - 2.0 * big_a * (c * m + 1.0);
    const double k2 = es * s2 * (m * m + big_b - 2.0 * big_a * m) / (2.0 * c);
    const double k3 = 2.0 * (big_a - m) * (c * mp - 2.0 / s2) - 2.0 * mp;
    const double delta = k1 / (k2 + k3);
    phi = phi + delta;
    // c was computed from the estimate before this correction, so that estimate is returned with
    // it and the two stay a matching pair.
    if (std::fabs(delta) <= kTolerance) return {result, c};
    result = phi;
  }
  report.Fail(24, "LATITUDE FAILED TO CONVERGE");
  return {result, c};
}

bool Polyconic::Initialise(const ProjectionParameters& parameters, FailureReport& report) {
  report.ClearErrorCode();
  PolyconicState& s = state_;
  s = PolyconicState{};
  s.ellipsoid = EllipsoidFromAxes(parameters);
  const double a = s.ellipsoid.semi_major_axis;
  // With e3 left at 0 the solver's four-term m equals the three-term series that Forward uses, so
  // the two directions agree.
  s.meridian = MeridianCoefficientsOf(s.ellipsoid, MeridianTerms::kThree);
  const MeridianCoefficients& series = s.meridian;
  s.central_meridian = parameters[3] * kDegreesToRadians;
  s.origin_latitude = 0;
  s.origin_meridian_distance = a * MeridianDistanceSeries(series.e0, series.e1, series.e2, s.origin_latitude);
  return true;
}

bool Polyconic::Forward(double longitude, double latitude, PlanePoint& plane, FailureReport&) const {
  const PolyconicState& s = state_;
  const MeridianCoefficients& series = s.meridian;
  const double a = s.ellipsoid.semi_major_axis;
  const double dl = WrapLongitude(longitude - s.central_meridian);
  const double phi = latitude;
  double x;
  double y;
  // Both formulas in the other branch divide by sin(phi), which is 0 on the equator.
  if (std::fabs(phi) <= kEquatorBand) {
    x = a * dl;
    y = 0;
  } else {
    const double sin_phi = std::sin(phi);
    const double ml = MeridianDistanceSeries(series.e0, series.e1, series.e2, phi);
    const double m = ParallelRadiusFactor(s.ellipsoid.eccentricity, sin_phi, std::cos(phi));
    const double angle = dl * sin_phi;  // E, the angle of the point on its parallel's arc
    // The arc's radius is a m / sin(phi). On the sphere, latitude 30 degrees and a difference of
    // 60 give an angle of 30, x = 0.8660 a and y = (0.5236 + 0.2320) a.
    x = a * m * std::sin(angle) / sin_phi;
    y = a * (ml + m * (1.0 - std::cos(angle)) / sin_phi) - s.origin_meridian_distance;
  }
  plane[1] = x;
  plane[2] = y;
  return true;
}

bool Polyconic::Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const {
  const PolyconicState& s = state_;
  const MeridianCoefficients& series = s.meridian;
  const double a = s.ellipsoid.semi_major_axis;
  const double big_a = (y + s.origin_meridian_distance) / a;
  if (std::fabs(big_a) <= kEquatorBand) {
    // On the equator the longitude is the plain arc length, unwrapped.
    geographic[1] = x / a + s.central_meridian;
    geographic[2] = 0;
    return true;
  }
  const double xa = x / a;
  const double big_b = big_a * big_a + xa * xa;
  const PolyconicLatitude found = LatitudeFromPolyconic(
      s.ellipsoid.eccentricity_squared, series.e0, series.e1, series.e2, series.e3, big_a, big_b, report);
  // Tested before any output is stored, and dependent on an error code of 0 at entry.
  if (report.ErrorCode() != 0) return false;
  geographic[2] = found.latitude;
  // The arc's radius equals a / c, so x c / a is the sine of the angle along it. Undoing the
  // example in Forward, 0.8660 * 0.5774 = 0.5 gives 30 degrees, and dividing by sin(30) restores
  // 60. The clamp absorbs rounding past 1.
  geographic[1] =
      WrapLongitude(ClampedArcSine(x * found.c / a) / std::sin(found.latitude) + s.central_meridian);
  return true;
}

}  // namespace projlib
