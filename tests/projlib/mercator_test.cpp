#include "projlib/mercator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/projection_run.h"

namespace projlib {
namespace {

using testing_support::ProjectionSession;
using testing_support::Slots;

constexpr int kMercatorCode = 4;
using testing_support::kClarkeA;
using testing_support::kClarkeB;
using testing_support::kSphereR;
using testing_support::Axes;
using testing_support::kClarke;
using testing_support::kSphere;

// Central meridian and latitude of true scale (degrees).
ProjectionSession Session(Axes ellipsoid, double central_meridian, double true_scale = 0) {
  return ProjectionSession(kMercatorCode, Slots({ellipsoid.a, ellipsoid.b, central_meridian, true_scale}));
}

// Closed Mercator northing with the inverse hyperbolic tangent: on the
// ellipsoid y = a (atanh(sin phi) - e atanh(e sin phi)); degrees in, metres out.
double ClosedY(Axes ellipsoid, double latitude) {
  const double e = std::sqrt(1 - (ellipsoid.b / ellipsoid.a) * (ellipsoid.b / ellipsoid.a));
  const double s = std::sin(latitude * kDegreesToRadians);
  return ellipsoid.a * (std::atanh(s) - e * std::atanh(e * s));
}

struct ForwardCase {
  const char* id;
  Axes ellipsoid;
  double central_meridian, true_scale;  // degrees
  double longitude, latitude;           // degrees
  double x, y, tolerance;               // metres
};

const double kCos30 = std::cos(30 * kDegreesToRadians);

// clang-format off
const ForwardCase kForwardCases[] = {
    // The published worked example, printed to 0.1 m; 75 W is 105 degrees east of 180.
    {"Clarke 1866 worked example", kClarke, 180, 0, -75, 35, 11688673.7, 4139145.6, 0.1},
    {"worked example mirrored south", kClarke, 180, 0, -75, -35, 11688673.7, -4139145.6, 0.1},
    {"origin", kClarke, -75, 0, -75, 0, 0, 0, 1e-6},
    {"ellipsoid 60 north", kClarke, 10, 0, 40, 60, kClarkeA * 30 * kDegreesToRadians, ClosedY(kClarke, 60), 1e-6},
    {"ellipsoid 80 south, west", kClarke, 10, 0, -50, -80, kClarkeA * -60 * kDegreesToRadians, ClosedY(kClarke, -80), 1e-6},
    {"sphere 45 north", kSphere, 0, 0, 20, 45, kSphereR * 20 * kDegreesToRadians, kSphereR * std::log(std::tan(67.5 * kDegreesToRadians)), 1e-6},
    {"sphere, true scale at 30 north", kSphere, 0, 30, 20, -45, kSphereR * kCos30 * 20 * kDegreesToRadians, kCos30 * ClosedY(kSphere, -45), 1e-6},
    // Half a turn either way is not reduced.
    {"180 east", kSphere, 0, 0, 180, 0, kSphereR * kPi, 0, 1e-6},
    {"180 west", kSphere, 0, 0, -180, 0, -kSphereR * kPi, 0, 1e-6},
    {"190 east wraps to 170 west", kSphere, 10, 0, 200, 10, kSphereR * -170 * kDegreesToRadians, ClosedY(kSphere, 10), 1e-6},
    // About 1.7e-8 rad from the pole, outside the pole test; the rounding of
    // the latitude alone moves y by some centimetres there.
    {"89.999999 north is projected", kSphere, 0, 0, 0, 89.999999, 0, kSphereR * std::log(2 / ((90 - 89.999999) * kDegreesToRadians)), 1},
};
// clang-format on

TEST(Mercator, ForwardMatchesPublishedAndClosedValues) {
  for (const ForwardCase& row : kForwardCases) {
    ProjectionSession run = Session(row.ellipsoid, row.central_meridian, row.true_scale);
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
    {"Clarke 1866 worked example", kClarke, 180, 11688673.7, 4139145.6, -75, 35, 1e-6},
    {"origin", kClarke, -75, 0, 0, -75, 0, 0},
    {"ellipsoid 80 south", kClarke, 10, 0, ClosedY(kClarke, -80), 10, -80, 6e-9},
    {"x a turn and 30 degrees east", kSphere, 0, kSphereR * 390 * kDegreesToRadians, 0, 30, 0, 1e-9},
    {"x a quarter turn past 180 east", kSphere, 170, kSphereR * 30 * kDegreesToRadians, ClosedY(kSphere, 50), -160, 50, 6e-9},
};
// clang-format on

TEST(Mercator, InverseMatchesPublishedAndClosedValues) {
  for (const InverseCase& row : kInverseCases) {
    ProjectionSession run = Session(row.ellipsoid, row.central_meridian);
    testing_support::ExpectInverse(run, row.id, row.x, row.y, row.longitude, row.latitude,
                                   row.tolerance);
    EXPECT_EQ(run.Console().Output(), "") << row.id;
  }
}

struct RoundTripCase {
  const char* id;
  Axes ellipsoid;
  double longitude, latitude;  // degrees, central meridian -75
};

// Within the tolerance of the conformal latitude iteration, 1e-10 rad.
constexpr double kRoundTripTolerance = 6e-9;

// clang-format off
const RoundTripCase kRoundTrips[] = {
    {"ellipsoid 40 north", kClarke, -70, 40},
    {"ellipsoid 85 south, 150 west of the central meridian", kClarke, 135, -85},
    {"ellipsoid equator", kClarke, -100, 0},
    {"sphere 60 north", kSphere, -30, 60},
    {"sphere 20 south", kSphere, 100, -20},
};
// clang-format on

TEST(Mercator, ForwardThenInverseReturnsThePoint) {
  for (const RoundTripCase& row : kRoundTrips) {
    ProjectionSession run = Session(row.ellipsoid, -75);
    testing_support::ExpectRoundTrip(run, row.id, row.longitude, row.latitude, kRoundTripTolerance);
  }
}

TEST(Mercator, ThePolesAreRefusedAndTheCodeStaysUntilAnInverse) {
  ProjectionSession run = Session(kClarke, 0);
  PlanePoint plane = run.Forward(10, 20);
  const PlanePoint previous = plane;
  EXPECT_FALSE(run.Forward(10, 90, plane));
  EXPECT_FALSE(run.Forward(10, -90, plane));
  EXPECT_EQ(run.Console().Output(),
            "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES\n"
            "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES\n");
  EXPECT_EQ(run.Error(), 501);
  EXPECT_EQ(plane[1], previous[1]);
  EXPECT_EQ(plane[2], previous[2]);
  testing_support::ExpectCodeKeptUntilAnInverse(run, 10, 30, 501);
}

TEST(Mercator, IterationFailureWritesOnlyTheLatitudeInRadians) {
  // On an ellipsoid this flat the conformal latitude iteration does not contract.
  ProjectionSession run = Session({kClarkeA, kClarkeA / 2}, 0);
  const GeographicPoint geographic =
      testing_support::ExpectLatitudeFailure(run, 1000, 1e6, 22, GeographicPoint(11, 22));
  EXPECT_EQ(geographic[1], 11);
  EXPECT_NE(geographic[2], 22);
  EXPECT_LT(std::fabs(geographic[2]), kHalfPi) << "the last estimate, not turned into degrees";
}

TEST(Mercator, TrueScaleRadiusIsOneOnTheEquator) {
  platform::MemoryConsole console;
  double error = 5;
  FailureReport report(console, error);
  Mercator unit;
  EXPECT_TRUE(unit.Initialise(Slots({kClarkeA, kClarkeB, -75}), report));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(unit.State().true_scale_radius, 1.0);
  EXPECT_EQ(unit.State().central_meridian, -75 * kDegreesToRadians);
}

}  // namespace
}  // namespace projlib
