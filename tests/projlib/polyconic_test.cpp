#include "projlib/polyconic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/projection_run.h"

namespace projlib {
namespace {

using testing_support::BothWays;
using testing_support::ForwardOnly;
using testing_support::InverseOnly;
using testing_support::ProjectionCase;
using testing_support::ProjectionSession;
using testing_support::RoundTripOnly;
using testing_support::Slots;

constexpr int kPolyconicCode = 5;
using testing_support::Axes;
using testing_support::kClarke;
using testing_support::kClarkeA;
using testing_support::kSphere;
using testing_support::kSphereR;

ProjectionParameters Parameters(Axes ellipsoid, double central_meridian) {
  return Slots({ellipsoid.a, ellipsoid.b, central_meridian});
}

ProjectionSession Session(Axes ellipsoid, double central_meridian) {
  return ProjectionSession(kPolyconicCode, Parameters(ellipsoid, central_meridian));
}

// Meridian arc from the equator, a (1 - es) times the integral of
// (1 - es sin^2)^(-3/2), by Simpson's rule; degrees in, metres out.
double MeridianArc(Axes ellipsoid, double latitude) {
  const double es = 1 - (ellipsoid.b / ellipsoid.a) * (ellipsoid.b / ellipsoid.a);
  const double phi = latitude * kDegreesToRadians;
  const int steps = 2000;
  const double h = phi / steps;
  double sum = 0;
  for (int k = 0; k <= steps; ++k) {
    const double s = std::sin(k * h);
    const double f = std::pow(1 - es * s * s, -1.5);
    sum += (k == 0 || k == steps ? 1 : (k % 2 ? 4 : 2)) * f;
  }
  return ellipsoid.a * (1 - es) * sum * h / 3;
}

// The spherical polyconic in closed form: the parallel phi is an arc of
// radius R cot(phi) about a centre on the central meridian.
PlanePoint Spherical(double central_meridian, double longitude, double latitude) {
  const double phi = latitude * kDegreesToRadians;
  const double angle =
      std::remainder(longitude - central_meridian, 360.0) * kDegreesToRadians * std::sin(phi);
  const double cot = 1 / std::tan(phi);
  return PlanePoint(kSphereR * cot * std::sin(angle), kSphereR * (phi + cot * (1 - std::cos(angle))));
}

const PlanePoint kQ1 = Spherical(10, 40, 30);
const PlanePoint kQ3 = Spherical(10, -20, -50);
const PlanePoint kWrapped = Spherical(-96, 94, 45);
const PlanePoint kPast180 = Spherical(170, -175, 45);
const PlanePoint kNearEquator = Spherical(0, 1, 6e-6);

// Within the tolerance of the latitude iteration, 1e-11 rad.
constexpr double kRoundTripTolerance = 1e-9;

// clang-format off
const ProjectionCase kCases[] = {
    // The published worked example, printed to 0.1 m, which is about 1e-6
    // degrees.
    BothWays("Clarke 1866 worked example", Parameters(kClarke, -96), -75, 40, 1776774.5, 4639591.1, 0.1, 1e-6),
    BothWays("worked example mirrored south", Parameters(kClarke, -96), -75, -40, 1776774.5, -4639591.1, 0.1, 1e-6),
    BothWays("worked example mirrored west", Parameters(kClarke, -96), -117, 40, -1776774.5, 4639591.1, 0.1, 1e-6),
    BothWays("origin", Parameters(kClarke, -96), -96, 0, 0, 0, 0, 0),
    // The three-term series is short of the arc by some millimetres, and by
    // 2 cm, 2e-7 degrees, at 40 degrees.
    BothWays("ellipsoid central meridian 40 north", Parameters(kClarke, -96), -96, 40, 0, MeridianArc(kClarke, 40), 0.05, 5e-7),
    BothWays("ellipsoid central meridian 70 south", Parameters(kClarke, -96), -96, -70, 0, MeridianArc(kClarke, -70), 0.05, 5e-7),
    BothWays("sphere central meridian", Parameters(kSphere, 20), 20, 40, 0, kSphereR * 40 * kDegreesToRadians, 1e-6, 1e-9),
    BothWays("sphere q1", Parameters(kSphere, 10), 40, 30, kQ1[1], kQ1[2], 1e-6, 1e-9),
    BothWays("sphere q3", Parameters(kSphere, 10), -20, -50, kQ3[1], kQ3[2], 1e-6, 1e-9),
    // Turned some 120 degrees round its parallel's arc: the inverse does not
    // come back to it.
    ForwardOnly("sphere 190 east wraps to 170 west", Parameters(kSphere, -96), 94, 45, kWrapped[1], kWrapped[2], 1e-6),
    // The general branch wraps its longitude.
    BothWays("sphere 15 east of 170 east wraps", Parameters(kSphere, 170), -175, 45, kPast180[1], kPast180[2], 1e-6, 1e-9),
    // Within 1e-7 rad of the equator the equator's own line: y is 0, and the
    // longitude is the arc, not wrapped.
    BothWays("equator", Parameters(kClarke, -96), -75, 0, kClarkeA * 21 * kDegreesToRadians, 0, 1e-6, 1e-9),
    ForwardOnly("5e-6 degrees north is on the equator", Parameters(kClarke, -96), -75, 5e-6, kClarkeA * 21 * kDegreesToRadians, 0, 1e-6),
    BothWays("6e-6 degrees north is not", Parameters(kSphere, 0), 1, 6e-6, kNearEquator[1], kNearEquator[2], 1e-6, 1e-9),
    ForwardOnly("equator 190 east wraps to 170 west", Parameters(kClarke, -96), 94, 0, kClarkeA * -170 * kDegreesToRadians, 0, 1e-6),
    BothWays("equator point 190 east comes back unwrapped", Parameters(kClarke, -96), -266, 0, kClarkeA * -170 * kDegreesToRadians, 0, 1e-6, 1e-9),
    InverseOnly("half a metre north is the equator", Parameters(kClarke, -96), 0.25 / kDegreesToRadians - 96, 0, kClarkeA * 0.25, 0.5, 1e-9),
    RoundTripOnly("ellipsoid 21 east, 40 north", Parameters(kClarke, -96), -75, 40, kRoundTripTolerance),
    RoundTripOnly("ellipsoid 10 west, 65 north", Parameters(kClarke, -96), -106, 65, kRoundTripTolerance),
    RoundTripOnly("ellipsoid 5 east, 30 south", Parameters(kClarke, -96), -91, -30, kRoundTripTolerance),
    RoundTripOnly("ellipsoid 30 west, 5 north", Parameters(kClarke, -96), -126, 5, kRoundTripTolerance),
    RoundTripOnly("ellipsoid 1 east, 0.001 south", Parameters(kClarke, -96), -95, -0.001, kRoundTripTolerance),
    RoundTripOnly("sphere 15 east, 50 north", Parameters(kSphere, -96), -81, 50, kRoundTripTolerance),
    RoundTripOnly("sphere 25 west, 75 south", Parameters(kSphere, -96), -121, -75, kRoundTripTolerance),
};
// clang-format on

TEST(Polyconic, ForwardAndInverseMatchPublishedAndClosedValues) {
  testing_support::ExpectCases(kPolyconicCode, kCases);
}

TEST(Polyconic, SphereCentralMeridianConvergesAtTheFirstCorrection) {
  // The first correction is exactly 0, so the latitude is A = y / a itself.
  ProjectionSession run = Session(kSphere, 20);
  const double y = kSphereR * 0.7;
  const GeographicPoint geographic = run.Inverse(0, y);
  EXPECT_EQ(geographic[1], 20);
  EXPECT_EQ(geographic[2], (y / kSphereR) / kDegreesToRadians);
}

TEST(Polyconic, IterationFailureWritesNothing) {
  // A plane point far beyond the equator's arc: the Newton steps wander.
  ProjectionSession run = Session(kClarke, 0);
  const GeographicPoint geographic =
      testing_support::ExpectLatitudeFailure(run, 1e7, 1e5, 24, GeographicPoint(11, 22));
  EXPECT_EQ(geographic[1], 11);
  EXPECT_EQ(geographic[2], 22);
}

}  // namespace
}  // namespace projlib
