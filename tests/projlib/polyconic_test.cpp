#include "projlib/polyconic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/projection_run.h"

namespace projlib {
namespace {

using testing_support::ProjectionSession;
using testing_support::Slots;

constexpr int kPolyconicCode = 5;
using testing_support::kClarkeA;
using testing_support::kSphereR;
using testing_support::Axes;
using testing_support::kClarke;
using testing_support::kSphere;

ProjectionSession Session(Axes ellipsoid, double central_meridian) {
  return ProjectionSession(kPolyconicCode, Slots({ellipsoid.a, ellipsoid.b, central_meridian}));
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
  const double angle = std::remainder(longitude - central_meridian, 360.0) * kDegreesToRadians * std::sin(phi);
  const double cot = 1 / std::tan(phi);
  return PlanePoint(kSphereR * cot * std::sin(angle), kSphereR * (phi + cot * (1 - std::cos(angle))));
}

struct ForwardCase {
  const char* id;
  Axes ellipsoid;
  double central_meridian;     // degrees
  double longitude, latitude;  // degrees
  double x, y, tolerance;      // metres
};

const PlanePoint kQ1 = Spherical(10, 40, 30);
const PlanePoint kQ3 = Spherical(10, -20, -50);
const PlanePoint kWrapped = Spherical(-96, 94, 45);
const PlanePoint kPast180 = Spherical(170, -175, 45);
const PlanePoint kNearEquator = Spherical(0, 1, 6e-6);

// clang-format off
const ForwardCase kForwardCases[] = {
    // The published worked example, printed to 0.1 m.
    {"Clarke 1866 worked example", kClarke, -96, -75, 40, 1776774.5, 4639591.1, 0.1},
    {"worked example mirrored south", kClarke, -96, -75, -40, 1776774.5, -4639591.1, 0.1},
    {"worked example mirrored west", kClarke, -96, -117, 40, -1776774.5, 4639591.1, 0.1},
    // The three-term series is short of the arc by some millimetres.
    {"ellipsoid central meridian 40 north", kClarke, -96, -96, 40, 0, MeridianArc(kClarke, 40), 0.05},
    {"ellipsoid central meridian 70 south", kClarke, -96, -96, -70, 0, MeridianArc(kClarke, -70), 0.05},
    {"sphere central meridian", kSphere, 20, 20, 40, 0, kSphereR * 40 * kDegreesToRadians, 1e-6},
    {"sphere q1", kSphere, 10, 40, 30, kQ1[1], kQ1[2], 1e-6},
    {"sphere q3", kSphere, 10, -20, -50, kQ3[1], kQ3[2], 1e-6},
    {"sphere 190 east wraps to 170 west", kSphere, -96, 94, 45, kWrapped[1], kWrapped[2], 1e-6},
    // Within 1e-7 rad of the equator the equator's own line: y is 0.
    {"equator", kClarke, -96, -75, 0, kClarkeA * 21 * kDegreesToRadians, 0, 1e-6},
    {"5e-6 degrees north is on the equator", kClarke, -96, -75, 5e-6, kClarkeA * 21 * kDegreesToRadians, 0, 1e-6},
    {"6e-6 degrees north is not", kSphere, 0, 1, 6e-6, kNearEquator[1], kNearEquator[2], 1e-6},
    {"equator 190 east wraps to 170 west", kClarke, -96, 94, 0, kClarkeA * -170 * kDegreesToRadians, 0, 1e-6},
};
// clang-format on

TEST(Polyconic, ForwardMatchesPublishedAndClosedValues) {
  for (const ForwardCase& row : kForwardCases) {
    ProjectionSession run = Session(row.ellipsoid, row.central_meridian);
    testing_support::ExpectForward(run, row.id, row.longitude, row.latitude, row.x, row.y,
                                   row.tolerance);
    EXPECT_EQ(run.Console().Output(), "") << row.id;
  }
}

struct InverseCase {
  const char* id;
  Axes ellipsoid;
  double central_meridian;
  double x, y;                 // metres
  double longitude, latitude;  // degrees
  double tolerance;            // degrees
};

// clang-format off
const InverseCase kInverseCases[] = {
    // 0.1 m of the printed plane point is about 1e-6 degrees.
    {"Clarke 1866 worked example", kClarke, -96, 1776774.5, 4639591.1, -75, 40, 1e-6},
    {"origin", kClarke, -96, 0, 0, -96, 0, 0},
    // The series is short of the arc by 2 cm here, 2e-7 degrees.
    {"ellipsoid central meridian", kClarke, -96, 0, MeridianArc(kClarke, 40), -96, 40, 5e-7},
    {"sphere q3", kSphere, 10, kQ3[1], kQ3[2], -20, -50, 1e-9},
    // The general branch wraps its longitude.
    {"sphere 15 east of 170 east wraps", kSphere, 170, kPast180[1], kPast180[2], -175, 45, 1e-9},
    // Within 1e-7 of the equator the longitude is the arc, not wrapped.
    {"equator point 190 east comes back unwrapped", kClarke, -96, kClarkeA * -170 * kDegreesToRadians, 0, -266, 0, 1e-9},
    {"half a metre north is the equator", kClarke, -96, kClarkeA * 0.25, 0.5, 0.25 / kDegreesToRadians - 96, 0, 1e-9},
};
// clang-format on

TEST(Polyconic, InverseMatchesPublishedAndClosedValues) {
  for (const InverseCase& row : kInverseCases) {
    ProjectionSession run = Session(row.ellipsoid, row.central_meridian);
    testing_support::ExpectInverse(run, row.id, row.x, row.y, row.longitude, row.latitude,
                                   row.tolerance);
    EXPECT_EQ(run.Console().Output(), "") << row.id;
  }
}

TEST(Polyconic, SphereCentralMeridianConvergesAtTheFirstCorrection) {
  // The first correction is exactly 0, so the latitude is A = y / a itself.
  ProjectionSession run = Session(kSphere, 20);
  const double y = kSphereR * 0.7;
  const GeographicPoint geographic = run.Inverse(0, y);
  EXPECT_EQ(geographic[1], 20);
  EXPECT_EQ(geographic[2], (y / kSphereR) / kDegreesToRadians);
}

struct RoundTripCase {
  const char* id;
  Axes ellipsoid;
  double longitude, latitude;  // degrees, central meridian -96
};

// Within the tolerance of the latitude iteration, 1e-11 rad.
constexpr double kRoundTripTolerance = 1e-9;

// clang-format off
const RoundTripCase kRoundTrips[] = {
    {"ellipsoid 21 east, 40 north", kClarke, -75, 40},
    {"ellipsoid 10 west, 65 north", kClarke, -106, 65},
    {"ellipsoid 5 east, 30 south", kClarke, -91, -30},
    {"ellipsoid 30 west, 5 north", kClarke, -126, 5},
    {"ellipsoid 1 east, 0.001 south", kClarke, -95, -0.001},
    {"sphere 15 east, 50 north", kSphere, -81, 50},
    {"sphere 25 west, 75 south", kSphere, -121, -75},
};
// clang-format on

TEST(Polyconic, ForwardThenInverseReturnsThePoint) {
  for (const RoundTripCase& row : kRoundTrips) {
    ProjectionSession run = Session(row.ellipsoid, -96);
    testing_support::ExpectRoundTrip(run, row.id, row.longitude, row.latitude, kRoundTripTolerance);
  }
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
