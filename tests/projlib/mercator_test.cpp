#include "projlib/mercator.h"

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

constexpr int kMercatorCode = 4;
using testing_support::Axes;
using testing_support::kClarke;
using testing_support::kClarkeA;
using testing_support::kClarkeB;
using testing_support::kSphere;
using testing_support::kSphereR;

// Central meridian and latitude of true scale (degrees).
ProjectionParameters Parameters(Axes ellipsoid, double central_meridian, double true_scale = 0) {
  return Slots({ellipsoid.a, ellipsoid.b, central_meridian, true_scale});
}

ProjectionSession Session(Axes ellipsoid, double central_meridian) {
  return ProjectionSession(kMercatorCode, Parameters(ellipsoid, central_meridian));
}

// Closed Mercator northing with the inverse hyperbolic tangent: on the
// ellipsoid y = a (atanh(sin phi) - e atanh(e sin phi)); degrees in, metres out.
double ClosedY(Axes ellipsoid, double latitude) {
  const double e = std::sqrt(1 - (ellipsoid.b / ellipsoid.a) * (ellipsoid.b / ellipsoid.a));
  const double s = std::sin(latitude * kDegreesToRadians);
  return ellipsoid.a * (std::atanh(s) - e * std::atanh(e * s));
}

const double kCos30 = std::cos(30 * kDegreesToRadians);
// Within the tolerance of the conformal latitude iteration, 1e-10 rad.
constexpr double kBack = 6e-9;

// clang-format off
const ProjectionCase kCases[] = {
    // The published worked example, printed to 0.1 m, which is about 1e-6
    // degrees; 75 W is 105 degrees east of 180.
    BothWays("Clarke 1866 worked example", Parameters(kClarke, 180), -75, 35, 11688673.7, 4139145.6, 0.1, 1e-6),
    BothWays("worked example mirrored south", Parameters(kClarke, 180), -75, -35, 11688673.7, -4139145.6, 0.1, 1e-6),
    // The origin's plane point is off (0, 0) by the rounding of tan(pi / 4).
    ForwardOnly("origin", Parameters(kClarke, -75), -75, 0, 0, 0, 1e-6),
    InverseOnly("origin", Parameters(kClarke, -75), -75, 0, 0, 0, 0),
    BothWays("ellipsoid 60 north", Parameters(kClarke, 10), 40, 60, kClarkeA * 30 * kDegreesToRadians, ClosedY(kClarke, 60), 1e-6, kBack),
    BothWays("ellipsoid 80 south, west", Parameters(kClarke, 10), -50, -80, kClarkeA * -60 * kDegreesToRadians, ClosedY(kClarke, -80), 1e-6, kBack),
    BothWays("ellipsoid 80 south", Parameters(kClarke, 10), 10, -80, 0, ClosedY(kClarke, -80), 1e-6, kBack),
    BothWays("sphere 45 north", Parameters(kSphere, 0), 20, 45, kSphereR * 20 * kDegreesToRadians, kSphereR * std::log(std::tan(67.5 * kDegreesToRadians)), 1e-6, kBack),
    BothWays("sphere, true scale at 30 north", Parameters(kSphere, 0, 30), 20, -45, kSphereR * kCos30 * 20 * kDegreesToRadians, kCos30 * ClosedY(kSphere, -45), 1e-6, kBack),
    // Half a turn either way is not reduced; the inverse of the rounded x may
    // come back on the other side.
    ForwardOnly("180 east", Parameters(kSphere, 0), 180, 0, kSphereR * kPi, 0, 1e-6),
    ForwardOnly("180 west", Parameters(kSphere, 0), -180, 0, -kSphereR * kPi, 0, 1e-6),
    // The inverse gives the wrapped longitude.
    ForwardOnly("190 east wraps to 170 west", Parameters(kSphere, 10), 200, 10, kSphereR * -170 * kDegreesToRadians, ClosedY(kSphere, 10), 1e-6),
    BothWays("x a quarter turn past 180 east", Parameters(kSphere, 170), -160, 50, kSphereR * 30 * kDegreesToRadians, ClosedY(kSphere, 50), 1e-6, kBack),
    InverseOnly("x a turn and 30 degrees east", Parameters(kSphere, 0), 30, 0, kSphereR * 390 * kDegreesToRadians, 0, 1e-9),
    // About 1.7e-8 rad from the pole, outside the pole test; the rounding of
    // the latitude alone moves y by some centimetres there.
    BothWays("89.999999 north is projected", Parameters(kSphere, 0), 0, 89.999999, 0, kSphereR * std::log(2 / ((90 - 89.999999) * kDegreesToRadians)), 1, kBack),
    RoundTripOnly("ellipsoid 40 north", Parameters(kClarke, -75), -70, 40, kBack),
    RoundTripOnly("ellipsoid 85 south, 150 west of the central meridian", Parameters(kClarke, -75), 135, -85, kBack),
    RoundTripOnly("ellipsoid equator", Parameters(kClarke, -75), -100, 0, kBack),
    RoundTripOnly("sphere 60 north", Parameters(kSphere, -75), -30, 60, kBack),
    RoundTripOnly("sphere 20 south", Parameters(kSphere, -75), 100, -20, kBack),
};
// clang-format on

TEST(Mercator, ForwardAndInverseMatchPublishedAndClosedValues) {
  testing_support::ExpectCases(kMercatorCode, kCases);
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
  const testing_support::InitialisedUnit<Mercator> direct(Slots({kClarkeA, kClarkeB, -75}));
  EXPECT_TRUE(direct.accepted);
  EXPECT_EQ(direct.error, 0);
  EXPECT_EQ(direct.unit.State().true_scale_radius, 1.0);
  EXPECT_EQ(direct.unit.State().central_meridian, -75 * kDegreesToRadians);
}

}  // namespace
}  // namespace projlib
