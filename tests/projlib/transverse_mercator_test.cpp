#include "projlib/transverse_mercator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/memory_console.h"
#include "projlib/projection.h"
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

using testing_support::Axes;
using testing_support::kClarke;
using testing_support::kClarkeA;
using testing_support::kClarkeB;
using testing_support::kSphere;
using testing_support::kSphereR;

ProjectionParameters Parameters(Axes ellipsoid, double central_meridian, double k0) {
  return Slots({ellipsoid.a, ellipsoid.b, central_meridian, k0});
}

ProjectionSession Session(Axes ellipsoid, double central_meridian, double k0) {
  return ProjectionSession(1, Parameters(ellipsoid, central_meridian, k0));
}

// The closed spherical transverse Mercator, written independently with
// atanh and the two-argument arctangent (degrees in, metres out).
PlanePoint SphericalForward(double r, double k0, double central_meridian, double longitude, double latitude) {
  const double dl = (longitude - central_meridian) * kDegreesToRadians;
  const double phi = latitude * kDegreesToRadians;
  return PlanePoint(r * k0 * std::atanh(std::cos(phi) * std::sin(dl)),
                    r * k0 * std::atan2(std::tan(phi), std::cos(dl)));
}

PlanePoint Sph(double central_meridian, double k0, double longitude, double latitude) {
  return SphericalForward(kSphereR, k0, central_meridian, longitude, latitude);
}

// A sphere row: the closed form, to a micrometre, and back to rounding.
ProjectionCase SphereRow(const char* id, double central_meridian, double k0, double longitude,
                         double latitude) {
  const PlanePoint plane = Sph(central_meridian, k0, longitude, latitude);
  return BothWays(id, Parameters(kSphere, central_meridian, k0), longitude, latitude, plane[1], plane[2],
                  1e-6, 1e-9);
}

// On the ellipsoid the round trip comes back to the tolerance of the
// footpoint iteration (1e-11 rad, 6e-10 degrees) within two degrees of the
// central meridian; at three degrees the truncated series dominates (1e-8
// degrees, about a millimetre).
// clang-format off
const ProjectionCase kCases[] = {
    // The published worked example, printed to 0.1 m; 0.05 m of it is about
    // 6e-7 degrees.
    BothWays("Clarke 1866 worked example", Parameters(kClarke, -75, 0.9996), -73.5, 40.5, 127106.5, 4484124.4, 0.05, 1e-6),
    ForwardOnly("ellipsoid origin", Parameters(kClarke, -75, 0.9996), -75, 0, 0, 0, 0),
    InverseOnly("ellipsoid origin", Parameters(kClarke, -117, 0.9996), -117, 0, 0, 0, 0),
    ForwardOnly("sphere origin", Parameters(kSphere, -75, 0.9996), -75, 0, 0, 0, 0),
    InverseOnly("sphere origin", Parameters(kSphere, -117, 0.9996), -117, 0, 0, 0, 0),
    SphereRow("sphere q1", 10, 0.9996, 20, 30),
    SphereRow("sphere q3", 10, 1, -30, -50),
    // The arccosine beyond 90 degrees from the central meridian, and the
    // longitude back in its own half-plane.
    SphereRow("sphere 120 east", 0, 1, 120, 30),
    SphereRow("sphere 150 west, south", 0, 1, -150, -20),
    SphereRow("sphere 100 east of 170 east wraps", 170, 1, -90, 40),
    // Here rounding puts the arccosine's argument just above 1.
    SphereRow("sphere equator 0.37 east", 0, 1, 0.37, 0),
    // Every longitude of the pole has the one plane point.
    ForwardOnly("sphere north pole", Parameters(kSphere, 0, 1), 40, 90, 0, kSphereR * kHalfPi, 1e-6),
    // The inverse gives the wrapped longitude.
    ForwardOnly("sphere 190 east wraps to 170 west", Parameters(kSphere, 5, 1), 195, 10, Sph(5, 1, -165, 10)[1], Sph(5, 1, -165, 10)[2], 1e-6),
    // Past the pole the northing comes down the meridian half a turn away.
    BothWays("sphere past the north pole", Parameters(kSphere, 20, 1), -160, 90 - 0.1 / kDegreesToRadians, 0, kSphereR * (kHalfPi + 0.1), 1e-6, 1e-9),
    // e about 6e-8: below the sphere threshold, so the closed formulas hold
    // even 60 degrees out, where the series would be off by kilometres.
    BothWays("near-sphere takes the spherical formulas", Parameters({kSphereR, kSphereR * (1 - 2e-15)}, 0, 1), 60, 20, Sph(0, 1, 60, 20)[1], Sph(0, 1, 60, 20)[2], 1e-3, 1e-9),
    InverseOnly("ellipsoid beyond the north pole", Parameters(kClarke, 20, 0.9996), 20, 90, 5000, 1.2e7, 0),
    InverseOnly("ellipsoid beyond the south pole", Parameters(kClarke, 20, 0.9996), 20, -90, -5000, -1.2e7, 0),
    RoundTripOnly("ellipsoid 1 east, 40 north", Parameters(kClarke, -75, 0.9996), -74, 40, 6e-10),
    RoundTripOnly("ellipsoid 2 west, 60 south", Parameters(kClarke, -75, 0.9996), -77, -60, 6e-10),
    RoundTripOnly("ellipsoid 1.5 east, equator", Parameters(kClarke, -75, 0.9996), -73.5, 0, 6e-10),
    RoundTripOnly("ellipsoid 0.5 west, 85 north", Parameters(kClarke, -75, 0.9996), -75.5, 85, 6e-10),
    RoundTripOnly("ellipsoid 3 east, 20 south", Parameters(kClarke, -75, 0.9996), -72, -20, 1e-8),
    RoundTripOnly("sphere 3 east, 40 north", Parameters(kSphere, -75, 0.9996), -72, 40, 1e-12),
    RoundTripOnly("sphere 2 west, 70 south", Parameters(kSphere, -75, 0.9996), -77, -70, 1e-12),
    RoundTripOnly("sphere 135 east", Parameters(kSphere, -75, 0.9996), 60, 40, 1e-12),
    RoundTripOnly("sphere 100 west, 60 south", Parameters(kSphere, -75, 0.9996), -175, -60, 1e-12),
    RoundTripOnly("sphere 179 east", Parameters(kSphere, -75, 0.9996), 104, 10, 1e-12),
};
// clang-format on

TEST(TransverseMercator, ForwardAndInverseMatchPublishedAndClosedValues) {
  testing_support::ExpectCases(1, kCases);
}

TEST(TransverseMercator, Codes1And6GiveTheSamePoints) {
  for (const ProjectionCase& row : kCases) {
    ProjectionSession code1(1, row.parameters);
    ProjectionSession code6(6, row.parameters);
    const PlanePoint plane = code1.Forward(row.longitude, row.latitude);
    const PlanePoint plane6 = code6.Forward(row.longitude, row.latitude);
    EXPECT_EQ(plane6[1], plane[1]) << row.id;
    EXPECT_EQ(plane6[2], plane[2]) << row.id;
    for (const PlanePoint& point : {plane, PlanePoint(row.x, row.y)}) {
      const GeographicPoint back = code1.Inverse(point[1], point[2]);
      const GeographicPoint back6 = code6.Inverse(point[1], point[2]);
      EXPECT_EQ(back6[1], back[1]) << row.id;
      EXPECT_EQ(back6[2], back[2]) << row.id;
    }
  }
}

TEST(TransverseMercator, EllipsoidForwardIsSymmetricAndWrapsTheLongitude) {
  ProjectionSession run = Session(kClarke, -75, 0.9996);
  const PlanePoint p = run.Forward(-72, 35);
  const PlanePoint west = run.Forward(-78, 35);
  const PlanePoint south = run.Forward(-72, -35);
  EXPECT_NEAR(west[1], -p[1], 1e-6);
  EXPECT_NEAR(west[2], p[2], 1e-6);
  EXPECT_NEAR(south[1], p[1], 1e-6);
  EXPECT_NEAR(south[2], -p[2], 1e-6);
  const PlanePoint east190 = run.Forward(115, 35);
  const PlanePoint west170 = run.Forward(-245, 35);
  EXPECT_NEAR(east190[1], west170[1], 1e-6);
  EXPECT_NEAR(east190[2], west170[2], 1e-6);
}

TEST(TransverseMercator, TheSphereCutsOutTheEquatorPointsAQuarterTurnAway) {
  ProjectionSession run = Session(kSphere, 0, 1);
  PlanePoint plane = run.Forward(10, 20);
  const PlanePoint previous = plane;
  EXPECT_FALSE(run.Forward(90, 0, plane));
  EXPECT_FALSE(run.Forward(-90, 0, plane));
  EXPECT_EQ(run.Console().Output(), "POINT PROJECTS INTO INFINITY\nPOINT PROJECTS INTO INFINITY\n");
  EXPECT_EQ(plane[1], previous[1]);
  EXPECT_EQ(plane[2], previous[2]);
  EXPECT_EQ(run.Error(), 901);
  EXPECT_NE(testing_support::ExpectCodeKeptUntilAnInverse(run, 20, 10, 901)[1], previous[1]);
}

TEST(TransverseMercator, FootpointFailureWritesNothing) {
  // On an ellipsoid this flat the footpoint iteration does not contract.
  ProjectionSession run = Session({kClarkeA, kClarkeA / 10}, 0, 1);
  const GeographicPoint geographic =
      testing_support::ExpectLatitudeFailure(run, 1000, 3e6, 23, GeographicPoint(11, 22));
  EXPECT_EQ(geographic[1], 11);
  EXPECT_EQ(geographic[2], 22);
}

TEST(TransverseMercator, SphericalFormulasOnlyBelowTheThreshold) {
  ProjectionParameters parameters = Parameters(kSphere, 0, 1);
  platform::MemoryConsole console;
  double error = 5;
  FailureReport report(console, error);
  TransverseMercator unit;
  for (double b : {kSphereR, kSphereR * (1 - 2e-15), kSphereR * (1 - 1e-13), kClarkeB}) {
    parameters[2] = b;
    EXPECT_TRUE(unit.Initialise(parameters, report));
    EXPECT_EQ(error, 0);
    const bool below = std::sqrt(1 - (b / kSphereR) * (b / kSphereR)) < 1e-7;
    EXPECT_EQ(unit.State().sphere_flag, below) << b;
  }
}

}  // namespace
}  // namespace projlib
