#include "projlib/albers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/projection_run.h"

namespace projlib {
namespace {

using testing_support::ProjectionSession;
using testing_support::Slots;

constexpr int kAlbersCode = 2;
using testing_support::kClarkeA;
using testing_support::kSphereR;
using testing_support::Axes;
using testing_support::kClarke;
using testing_support::kSphere;

// Standard parallels and central meridian, degrees.
struct Cone {
  double first, second, central_meridian;
};
constexpr Cone kNorth{29.5, 45.5, -96};
constexpr Cone kSouth{-29.5, -45.5, -96};

ProjectionParameters Parameters(Axes ellipsoid, Cone cone) {
  return Slots({ellipsoid.a, ellipsoid.b, cone.first, cone.second, cone.central_meridian});
}

ProjectionSession Session(Axes ellipsoid, Cone cone) {
  return ProjectionSession(kAlbersCode, Parameters(ellipsoid, cone));
}

double SphereConeConstant(Cone cone) {
  return (std::sin(cone.first * kDegreesToRadians) + std::sin(cone.second * kDegreesToRadians)) / 2;
}

// The spherical Albers conic in closed form: the parallel phi is the arc of
// radius R sqrt(C - 2 n sin phi) / n about the apex, C = cos^2 phi1 + 2 n sin phi1.
PlanePoint Spherical(Cone cone, double longitude, double latitude) {
  const double n = SphereConeConstant(cone);
  const double phi1 = cone.first * kDegreesToRadians;
  const double c = std::cos(phi1) * std::cos(phi1) + 2 * n * std::sin(phi1);
  const double rho = kSphereR * std::sqrt(c - 2 * n * std::sin(latitude * kDegreesToRadians)) / n;
  const double rho0 = kSphereR * std::sqrt(c) / n;
  const double theta = n * std::remainder(longitude - cone.central_meridian, 360.0) * kDegreesToRadians;
  return PlanePoint(rho * std::sin(theta), rho0 - rho * std::cos(theta));
}

struct ForwardCase {
  const char* id;
  Axes ellipsoid;
  Cone cone;
  double longitude, latitude;  // degrees
  double x, y, tolerance;      // metres
};

constexpr Cone kTangent{30, 30, 10};
constexpr Cone kSouthWide{-20, -60, 0};
const PlanePoint kSphereQ1 = Spherical(kNorth, -75, 35);
const PlanePoint kSphereWest = Spherical(kNorth, -130, 60);
const PlanePoint kSphereNorthPole = Spherical(kNorth, -60, 90);
const PlanePoint kSphereSouthPole = Spherical(kNorth, -60, -90);
const PlanePoint kSphereWrapped = Spherical(kNorth, 100, 40);
const PlanePoint kSphereWide = Spherical(kNorth, 74, 35);
const PlanePoint kSphereTangent = Spherical(kTangent, 40, 50);
const PlanePoint kSphereSouthCone = Spherical(kSouthWide, -100, -40);

// clang-format off
const ForwardCase kForwardCases[] = {
    // The published worked example, printed to 0.1 m.
    {"Clarke 1866 worked example", kClarke, kNorth, -75, 35, 1885472.7, 3894879.1, 0.1},
    // Parallels and point mirrored south: the same x, y mirrored.
    {"southern cone worked example", kClarke, kSouth, -75, -35, 1885472.7, -3894879.1, 0.1},
    {"origin", kClarke, kNorth, -96, 0, 0, 0, 0},
    {"sphere", kSphere, kNorth, -75, 35, kSphereQ1[1], kSphereQ1[2], 1e-6},
    {"sphere west", kSphere, kNorth, -130, 60, kSphereWest[1], kSphereWest[2], 1e-6},
    // The poles project to arcs, not to points.
    {"sphere north pole", kSphere, kNorth, -60, 90, kSphereNorthPole[1], kSphereNorthPole[2], 1e-6},
    {"sphere south pole", kSphere, kNorth, -60, -90, kSphereSouthPole[1], kSphereSouthPole[2], 1e-6},
    {"sphere 196 east wraps before the cone constant", kSphere, kNorth, 100, 40, kSphereWrapped[1], kSphereWrapped[2], 1e-6},
    {"sphere cone angle past a quarter turn", kSphere, kNorth, 74, 35, kSphereWide[1], kSphereWide[2], 1e-6},
    {"sphere one standard parallel", kSphere, kTangent, 40, 50, kSphereTangent[1], kSphereTangent[2], 1e-6},
    {"sphere southern cone", kSphere, kSouthWide, -100, -40, kSphereSouthCone[1], kSphereSouthCone[2], 1e-6},
};
// clang-format on

TEST(Albers, ForwardMatchesPublishedAndClosedValues) {
  for (const ForwardCase& row : kForwardCases) {
    ProjectionSession run = Session(row.ellipsoid, row.cone);
    testing_support::ExpectForward(run, row.id, row.longitude, row.latitude, row.x, row.y,
                                   row.tolerance);
    EXPECT_EQ(run.Console().Output(), "") << row.id;
  }
}

struct InverseCase {
  const char* id;
  Axes ellipsoid;
  Cone cone;
  double x, y;                 // metres
  double longitude, latitude;  // degrees
  double tolerance;            // degrees
};

// clang-format off
const InverseCase kInverseCases[] = {
    // 0.1 m of the printed plane point is about 1e-6 degrees.
    {"Clarke 1866 worked example", kClarke, kNorth, 1885472.7, 3894879.1, -75, 35, 1e-6},
    {"southern cone worked example", kClarke, kSouth, 1885472.7, -3894879.1, -75, -35, 1e-6},
    {"origin", kClarke, kNorth, 0, 0, -96, 0, 1e-9},
    {"sphere", kSphere, kNorth, kSphereQ1[1], kSphereQ1[2], -75, 35, 1e-9},
    {"sphere southern cone", kSphere, kSouthWide, kSphereSouthCone[1], kSphereSouthCone[2], -100, -40, 1e-9},
};
// clang-format on

TEST(Albers, InverseMatchesPublishedAndClosedValues) {
  for (const InverseCase& row : kInverseCases) {
    ProjectionSession run = Session(row.ellipsoid, row.cone);
    testing_support::ExpectInverse(run, row.id, row.x, row.y, row.longitude, row.latitude,
                                   row.tolerance);
    EXPECT_EQ(run.Console().Output(), "") << row.id;
  }
}

struct RoundTripCase {
  const char* id;
  Axes ellipsoid;
  Cone cone;
  double longitude, latitude;  // degrees
};

// Within the tolerance of the equal-area latitude iteration, 1e-10 rad.
constexpr double kRoundTripTolerance = 6e-9;

// clang-format off
const RoundTripCase kRoundTrips[] = {
    {"north cone", kClarke, kNorth, -75, 35},
    {"north cone, southern point", kClarke, kNorth, -120, -30},
    {"north cone, 196 east comes back wrapped", kClarke, kNorth, 100, 60},
    // n times 170 degrees is past a quarter turn: the cone angle's half-plane.
    {"north cone 170 east", kClarke, kNorth, 74, 35},
    {"north cone 170 west", kClarke, kNorth, 94, -20},
    {"south cone", kClarke, kSouth, -75, -35},
    {"south cone, northern point", kClarke, kSouth, -60, 20},
    {"south cone 170 east", kClarke, kSouth, 74, -50},
    {"south cone 175 west", kClarke, kSouth, 89, 10},
    {"sphere 170 west", kSphere, kNorth, 94, 50},
    {"sphere south cone 160 east", kSphere, kSouthWide, 160, -70},
};
// clang-format on

TEST(Albers, ForwardThenInverseReturnsThePoint) {
  for (const RoundTripCase& row : kRoundTrips) {
    ProjectionSession run = Session(row.ellipsoid, row.cone);
    testing_support::ExpectRoundTrip(run, row.id, row.longitude, row.latitude, kRoundTripTolerance);
  }
}

// A unit initialised directly, for its state.
struct DirectUnit {
  explicit DirectUnit(const ProjectionParameters& parameters) : report(console, error) {
    initialised = unit.Initialise(parameters, report);
  }
  platform::MemoryConsole console;
  double error = 7;
  FailureReport report;
  Albers unit;
  bool initialised = false;
};

TEST(Albers, PolesAndApexComeBackAtExactlyNinetyDegrees) {
  const double ninety = kHalfPi / kDegreesToRadians;
  for (const Cone& cone : {kNorth, kSouth}) {
    const double pole = cone.first > 0 ? ninety : -ninety;
    ProjectionSession run = Session(kClarke, cone);
    const PlanePoint on_pole = run.Forward(-60, pole);
    const GeographicPoint back = run.Inverse(on_pole[1], on_pole[2]);
    EXPECT_NEAR(back[1], -60, 1e-9) << cone.first;
    EXPECT_EQ(back[2], pole) << cone.first;
    // The apex of the cone lies beyond the polar value of q.
    const DirectUnit direct(Parameters(kClarke, cone));
    const GeographicPoint apex = run.Inverse(0, direct.unit.State().origin_radius);
    EXPECT_EQ(apex[1], cone.central_meridian) << cone.first;
    EXPECT_EQ(apex[2], pole) << cone.first;
  }
}

TEST(Albers, ConeAngleOfAQuarterTurnComesBackAtItsLongitude) {
  // Points level with the apex: rho0 - y is 0 and the cone angle is +-90 degrees.
  for (const Cone& cone : {Cone{29.5, 45.5, 0}, Cone{-29.5, -45.5, 0}}) {
    DirectUnit direct(Parameters(kSphere, cone));
    const double quarter_turn_longitude = kHalfPi / std::fabs(SphereConeConstant(cone));
    for (double x : {1e6, -1e6}) {
      GeographicPoint geographic;
      EXPECT_TRUE(direct.unit.Inverse(x, direct.unit.State().origin_radius, geographic, direct.report));
      EXPECT_NEAR(geographic[1], std::copysign(quarter_turn_longitude, x), 1e-12) << cone.first << ", " << x;
    }
  }
}

TEST(Albers, ParallelsEqualAndOppositeAreRefused) {
  const double refused[][2] = {{30, -30}, {0, 0}, {-45.5, 45.5}};
  for (const auto& parallels : refused) {
    const Cone cone{parallels[0], parallels[1], -96};
    ProjectionSession run = Session(kClarke, cone);
    testing_support::ExpectRefusedForward(
        run, -75, 35, " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE \n SIDES OF EQUATOR\n", 301,
        std::to_string(parallels[0]));
  }
  // Only the axes and the eccentricity are set by then.
  const DirectUnit direct(Parameters(kClarke, Cone{30, -30, -96}));
  EXPECT_FALSE(direct.initialised);
  EXPECT_EQ(direct.unit.State().ellipsoid.semi_major_axis, kClarkeA);
  EXPECT_GT(direct.unit.State().ellipsoid.eccentricity, 0.08);
  EXPECT_EQ(direct.unit.State().central_meridian, 0);
  EXPECT_EQ(direct.unit.State().cone_constant, 0);
  EXPECT_EQ(direct.unit.State().origin_radius, 0);
}

TEST(Albers, OneStandardParallelGivesItsSineAsConeConstant) {
  const DirectUnit direct(Parameters(kClarke, Cone{30, 30, -96}));
  EXPECT_TRUE(direct.initialised);
  EXPECT_EQ(direct.error, 0);
  EXPECT_EQ(direct.unit.State().cone_constant, std::sin(30 * kDegreesToRadians));
}

TEST(Albers, IterationFailureStillCompletesThePoint) {
  // On an ellipsoid this flat the equal-area latitude iteration diverges near the pole.
  ProjectionSession run = Session({kClarkeA, kClarkeA * 0.05}, kNorth);
  const PlanePoint plane = run.Forward(-90, 80);
  const GeographicPoint geographic =
      testing_support::ExpectLatitudeFailure(run, plane[1], plane[2], 21, GeographicPoint(11, 22));
  EXPECT_NEAR(geographic[1], -90, 1e-9);
  EXPECT_NE(geographic[2], 22);
}

}  // namespace
}  // namespace projlib
