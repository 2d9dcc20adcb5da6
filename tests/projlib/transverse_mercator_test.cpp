#include "projlib/transverse_mercator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/memory_console.h"
#include "projlib/projection.h"
#include "support/projection_run.h"

namespace projlib {
namespace {

using testing_support::ProjectionSession;
using testing_support::Slots;

using testing_support::kClarkeA;
using testing_support::kClarkeB;
using testing_support::kSphereR;
using testing_support::Axes;
using testing_support::kClarke;
using testing_support::kSphere;

ProjectionParameters Parameters(Axes ellipsoid, double central_meridian, double k0) {
  return Slots({ellipsoid.a, ellipsoid.b, central_meridian, k0});
}

// One run of the module on one parameter set, code 1 unless told.
ProjectionSession Session(Axes ellipsoid, double central_meridian, double k0, int code = 1) {
  return ProjectionSession(code, Parameters(ellipsoid, central_meridian, k0));
}

// The closed spherical transverse Mercator, written independently with
// atanh and the two-argument arctangent (degrees in, metres out).
PlanePoint SphericalForward(double r, double k0, double central_meridian, double longitude,
                            double latitude) {
  const double dl = (longitude - central_meridian) * kDegreesToRadians;
  const double phi = latitude * kDegreesToRadians;
  return PlanePoint(r * k0 * std::atanh(std::cos(phi) * std::sin(dl)),
                    r * k0 * std::atan2(std::tan(phi), std::cos(dl)));
}

struct ForwardCase {
  const char* id;
  Axes ellipsoid;
  double central_meridian, k0;
  double longitude, latitude;  // degrees
  double x, y, tolerance;      // metres
};

PlanePoint Sph(double central_meridian, double k0, double longitude, double latitude) {
  return SphericalForward(kSphereR, k0, central_meridian, longitude, latitude);
}

// clang-format off
const ForwardCase kForwardCases[] = {
    // The published worked example, printed to 0.1 m.
    {"Clarke 1866 worked example", kClarke, -75, 0.9996, -73.5, 40.5, 127106.5, 4484124.4, 0.05},
    {"ellipsoid origin", kClarke, -75, 0.9996, -75, 0, 0, 0, 0},
    {"sphere origin", kSphere, -75, 0.9996, -75, 0, 0, 0, 0},
    {"sphere q1", kSphere, 10, 0.9996, 20, 30, Sph(10, 0.9996, 20, 30)[1], Sph(10, 0.9996, 20, 30)[2], 1e-6},
    {"sphere q3", kSphere, 10, 1, -30, -50, Sph(10, 1, -30, -50)[1], Sph(10, 1, -30, -50)[2], 1e-6},
    // The arccosine beyond 90 degrees from the central meridian.
    {"sphere 120 east", kSphere, 0, 1, 120, 30, Sph(0, 1, 120, 30)[1], Sph(0, 1, 120, 30)[2], 1e-6},
    {"sphere 150 west, south", kSphere, 0, 1, -150, -20, Sph(0, 1, -150, -20)[1], Sph(0, 1, -150, -20)[2], 1e-6},
    // Here rounding puts the arccosine's argument just above 1.
    {"sphere equator 0.37 east", kSphere, 0, 1, 0.37, 0, Sph(0, 1, 0.37, 0)[1], 0, 1e-6},
    {"sphere north pole", kSphere, 0, 1, 40, 90, 0, kSphereR * kHalfPi, 1e-6},
    {"sphere 190 east wraps to 170 west", kSphere, 5, 1, 195, 10, Sph(5, 1, -165, 10)[1], Sph(5, 1, -165, 10)[2], 1e-6},
    // e about 6e-8: below the sphere threshold, so the closed formulas hold
    // even 60 degrees out, where the series would be off by kilometres.
    {"near-sphere takes the spherical formulas", {kSphereR, kSphereR * (1 - 2e-15)}, 0, 1, 60, 20,
     Sph(0, 1, 60, 20)[1], Sph(0, 1, 60, 20)[2], 1e-3},
};
// clang-format on

TEST(TransverseMercator, ForwardMatchesPublishedAndClosedValues) {
  for (const ForwardCase& row : kForwardCases) {
    ProjectionSession run = Session(row.ellipsoid, row.central_meridian, row.k0);
    ProjectionSession code6 = Session(row.ellipsoid, row.central_meridian, row.k0, 6);
    const PlanePoint plane = testing_support::ExpectForward(run, row.id, row.longitude, row.latitude,
                                                            row.x, row.y, row.tolerance);
    const PlanePoint plane6 = code6.Forward(row.longitude, row.latitude);
    EXPECT_EQ(plane6[1], plane[1]) << row.id << ": code 6";
    EXPECT_EQ(plane6[2], plane[2]) << row.id << ": code 6";
    EXPECT_EQ(run.Console().Output(), "") << row.id;
  }
}

struct InverseCase {
  const char* id;
  Axes ellipsoid;
  double central_meridian, k0;
  double x, y;                  // metres
  double longitude, latitude;   // degrees
  double tolerance;             // degrees
};

// clang-format off
const InverseCase kInverseCases[] = {
    // 0.05 m of the printed plane point is about 6e-7 degrees.
    {"Clarke 1866 worked example", kClarke, -75, 0.9996, 127106.5, 4484124.4, -73.5, 40.5, 1e-6},
    {"ellipsoid origin", kClarke, -117, 0.9996, 0, 0, -117, 0, 0},
    {"sphere origin", kSphere, -117, 0.9996, 0, 0, -117, 0, 0},
    {"ellipsoid beyond the north pole", kClarke, 20, 0.9996, 5000, 1.2e7, 20, 90, 0},
    {"ellipsoid beyond the south pole", kClarke, 20, 0.9996, -5000, -1.2e7, 20, -90, 0},
    // Past the pole the northing comes down the meridian half a turn away.
    {"sphere past the north pole", kSphere, 20, 1, 0, kSphereR * (kHalfPi + 0.1), -160, 90 - 0.1 / kDegreesToRadians, 1e-9},
    // Beyond 90 degrees from the central meridian the longitude comes back
    // in its own half-plane.
    {"sphere 120 east", kSphere, 0, 1, Sph(0, 1, 120, 30)[1], Sph(0, 1, 120, 30)[2], 120, 30, 1e-9},
    {"sphere 150 west, south", kSphere, 0, 1, Sph(0, 1, -150, -20)[1], Sph(0, 1, -150, -20)[2], -150, -20, 1e-9},
    {"sphere 100 east of 170 east wraps", kSphere, 170, 1, Sph(170, 1, 270, 40)[1], Sph(170, 1, 270, 40)[2], -90, 40, 1e-9},
};
// clang-format on

TEST(TransverseMercator, InverseMatchesPublishedAndClosedValues) {
  for (const InverseCase& row : kInverseCases) {
    ProjectionSession run = Session(row.ellipsoid, row.central_meridian, row.k0);
    testing_support::ExpectInverse(run, row.id, row.x, row.y, row.longitude, row.latitude,
                                   row.tolerance);
    EXPECT_EQ(run.Console().Output(), "") << row.id;
  }
}

struct RoundTripCase {
  const char* id;
  Axes ellipsoid;
  double longitude, latitude;  // degrees, central meridian -75
  double tolerance;            // degrees
};

// On the ellipsoid the tolerance is that of the footpoint iteration (1e-11
// rad, 6e-10 degrees) within two degrees of the central meridian; at three
// degrees the truncated series dominates (1e-8 degrees, about a millimetre).
// clang-format off
const RoundTripCase kRoundTrips[] = {
    {"ellipsoid 1 east, 40 north", kClarke, -74, 40, 6e-10},
    {"ellipsoid 2 west, 60 south", kClarke, -77, -60, 6e-10},
    {"ellipsoid 1.5 east, equator", kClarke, -73.5, 0, 6e-10},
    {"ellipsoid 0.5 west, 85 north", kClarke, -75.5, 85, 6e-10},
    {"ellipsoid 3 east, 20 south", kClarke, -72, -20, 1e-8},
    {"sphere 3 east, 40 north", kSphere, -72, 40, 1e-12},
    {"sphere 2 west, 70 south", kSphere, -77, -70, 1e-12},
    {"sphere 135 east", kSphere, 60, 40, 1e-12},
    {"sphere 100 west, 60 south", kSphere, -175, -60, 1e-12},
    {"sphere 179 east", kSphere, 104, 10, 1e-12},
};
// clang-format on

TEST(TransverseMercator, ForwardThenInverseReturnsThePoint) {
  for (const RoundTripCase& row : kRoundTrips) {
    ProjectionSession run = Session(row.ellipsoid, -75, 0.9996);
    testing_support::ExpectRoundTrip(run, row.id, row.longitude, row.latitude, row.tolerance);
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
