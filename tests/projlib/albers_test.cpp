#include "projlib/albers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/projection_run.h"

namespace projlib {
namespace {

using testing_support::BothWays;
using testing_support::ProjectionCase;
using testing_support::ProjectionSession;
using testing_support::RoundTripOnly;
using testing_support::Slots;

constexpr int kAlbersCode = 2;
using testing_support::Axes;
using testing_support::kClarke;
using testing_support::kClarkeA;
using testing_support::kSphere;
using testing_support::kSphereR;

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

constexpr Cone kTangent{30, 30, 10};
constexpr Cone kSouthWide{-20, -60, 0};
const PlanePoint kSphereNorthPole = Spherical(kNorth, -60, 90);
const PlanePoint kSphereSouthPole = Spherical(kNorth, -60, -90);

// A sphere row: the closed form, to a micrometre, and back to rounding.
ProjectionCase Sph(const char* id, Cone cone, double longitude, double latitude) {
  const PlanePoint plane = Spherical(cone, longitude, latitude);
  return BothWays(id, Parameters(kSphere, cone), longitude, latitude, plane[1], plane[2], 1e-6, 1e-9);
}

// Within the tolerance of the equal-area latitude iteration, 1e-10 rad.
constexpr double kRoundTripTolerance = 6e-9;

// clang-format off
const ProjectionCase kCases[] = {
    // The published worked example, printed to 0.1 m, which is about 1e-6
    // degrees.
    BothWays("Clarke 1866 worked example", Parameters(kClarke, kNorth), -75, 35, 1885472.7, 3894879.1, 0.1, 1e-6),
    // Parallels and point mirrored south: the same x, y mirrored.
    BothWays("southern cone worked example", Parameters(kClarke, kSouth), -75, -35, 1885472.7, -3894879.1, 0.1, 1e-6),
    BothWays("origin", Parameters(kClarke, kNorth), -96, 0, 0, 0, 0, 1e-9),
    Sph("sphere", kNorth, -75, 35),
    Sph("sphere west", kNorth, -130, 60),
    // The poles project to arcs, not to points. Their inverse takes the
    // arcsine at +-1, where the rounding of q moves the latitude by 1e-8 rad.
    BothWays("sphere north pole", Parameters(kSphere, kNorth), -60, 90, kSphereNorthPole[1], kSphereNorthPole[2], 1e-6, 2e-6),
    BothWays("sphere south pole", Parameters(kSphere, kNorth), -60, -90, kSphereSouthPole[1], kSphereSouthPole[2], 1e-6, 2e-6),
    Sph("sphere 196 east wraps before the cone constant", kNorth, 100, 40),
    Sph("sphere cone angle past a quarter turn", kNorth, 74, 35),
    Sph("sphere one standard parallel", kTangent, 40, 50),
    Sph("sphere southern cone", kSouthWide, -100, -40),
    RoundTripOnly("north cone", Parameters(kClarke, kNorth), -75, 35, kRoundTripTolerance),
    RoundTripOnly("north cone, southern point", Parameters(kClarke, kNorth), -120, -30, kRoundTripTolerance),
    RoundTripOnly("north cone, 196 east comes back wrapped", Parameters(kClarke, kNorth), 100, 60, kRoundTripTolerance),
    // n times 170 degrees is past a quarter turn: the cone angle's half-plane.
    RoundTripOnly("north cone 170 east", Parameters(kClarke, kNorth), 74, 35, kRoundTripTolerance),
    RoundTripOnly("north cone 170 west", Parameters(kClarke, kNorth), 94, -20, kRoundTripTolerance),
    RoundTripOnly("south cone", Parameters(kClarke, kSouth), -75, -35, kRoundTripTolerance),
    RoundTripOnly("south cone, northern point", Parameters(kClarke, kSouth), -60, 20, kRoundTripTolerance),
    RoundTripOnly("south cone 170 east", Parameters(kClarke, kSouth), 74, -50, kRoundTripTolerance),
    RoundTripOnly("south cone 175 west", Parameters(kClarke, kSouth), 89, 10, kRoundTripTolerance),
    RoundTripOnly("sphere 170 west", Parameters(kSphere, kNorth), 94, 50, kRoundTripTolerance),
    RoundTripOnly("sphere south cone 160 east", Parameters(kSphere, kSouthWide), 160, -70, kRoundTripTolerance),
};
// clang-format on

TEST(Albers, ForwardAndInverseMatchPublishedAndClosedValues) {
  testing_support::ExpectCases(kAlbersCode, kCases);
}

using DirectUnit = testing_support::InitialisedUnit<Albers>;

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
  EXPECT_FALSE(direct.accepted);
  EXPECT_EQ(direct.unit.State().ellipsoid.semi_major_axis, kClarkeA);
  EXPECT_GT(direct.unit.State().ellipsoid.eccentricity, 0.08);
  EXPECT_EQ(direct.unit.State().central_meridian, 0);
  EXPECT_EQ(direct.unit.State().cone_constant, 0);
  EXPECT_EQ(direct.unit.State().origin_radius, 0);
}

TEST(Albers, OneStandardParallelGivesItsSineAsConeConstant) {
  const DirectUnit direct(Parameters(kClarke, Cone{30, 30, -96}));
  EXPECT_TRUE(direct.accepted);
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
