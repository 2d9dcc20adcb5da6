#include "projlib/equidistant_conic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "projlib/projection.h"
#include "projlib/projection_math.h"
#include "support/projection_run.h"

namespace projlib {
namespace {

using testing_support::BothWays;
using testing_support::Cone;
using testing_support::ConeParameters;
using testing_support::ProjectionCase;
using testing_support::ProjectionSession;

using testing_support::kClarkeA;
using testing_support::kClarkeB;
using testing_support::kSphereR;
constexpr double kDegree = kPi / 180;

ProjectionSession Session(const Cone& cone) { return ProjectionSession(8, ConeParameters(cone)); }

double SquaredEccentricity(const Cone& cone) { return 1 - (cone.b / cone.a) * (cone.b / cone.a); }

// The meridian arc from the equator to phi, by Simpson's rule over the
// meridian's radius of curvature: the full arc, not a truncated series.
double MeridianArc(double a, double es, double phi) {
  constexpr int kSteps = 2000;
  auto radius = [a, es](double p) {
    return a * (1 - es) / std::pow(1 - es * std::sin(p) * std::sin(p), 1.5);
  };
  const double h = phi / kSteps;
  double sum = radius(0) + radius(phi);
  for (int i = 1; i < kSteps; ++i) sum += (i % 2 ? 4 : 2) * radius(i * h);
  return sum * h / 3;
}

// The equidistant conic in closed form: the arc of latitude phi has radius
// (apex distance) - arc(phi), true to scale on both standard parallels.
struct ClosedCone {
  double n, apex;  // cone constant; distance from the apex to the equator, metres
};

ClosedCone ClosedConstants(const Cone& cone) {
  const double es = SquaredEccentricity(cone);
  auto parallel_radius = [&](double phi) {
    return cone.a * std::cos(phi) / std::sqrt(1 - es * std::sin(phi) * std::sin(phi));
  };
  const double phi1 = cone.parallel1 * kDegree;
  const double phi2 = cone.parallel2 * kDegree;
  const double arc1 = MeridianArc(cone.a, es, phi1);
  const double n = cone.parallel1 == cone.parallel2 ? std::sin(phi1)
                                                    : (parallel_radius(phi1) - parallel_radius(phi2)) /
                                                          (MeridianArc(cone.a, es, phi2) - arc1);
  return {n, parallel_radius(phi1) / n + arc1};
}

PlanePoint Eqdc(const Cone& cone, double longitude, double latitude) {
  const ClosedCone c = ClosedConstants(cone);
  const double rho = c.apex - MeridianArc(cone.a, SquaredEccentricity(cone), latitude * kDegree);
  const double theta = c.n * std::remainder(longitude - cone.meridian, 360.0) * kDegree;
  return PlanePoint(rho * std::sin(theta), c.apex - rho * std::cos(theta));
}

constexpr Cone kClarkeCone{kClarkeA, kClarkeB, 29.5, 45.5, -96};
constexpr Cone kSphereCone{kSphereR, kSphereR, 29.5, 45.5, -96};
constexpr Cone kSphereSouthCone{kSphereR, kSphereR, -29.5, -45.5, -96};
constexpr Cone kSphereTangent{kSphereR, kSphereR, 40, 40, 10};
constexpr Cone kSphereNearlySymmetric{kSphereR, kSphereR, 30, -29, 0};
constexpr Cone kSphereAt170{kSphereR, kSphereR, 29.5, 45.5, 170};
// n about 0.79: a longitude 114 degrees from the central meridian has a cone
// angle of a quarter turn.
constexpr Cone kSteep{kSphereR, kSphereR, 45, 60, 0};
constexpr Cone kSteepSouth{kSphereR, kSphereR, -45, -60, 0};
constexpr Cone kSteepClarke{kClarkeA, kClarkeB, 45, 60, 0};

// The longitude whose cone angle is a quarter turn, level with the apex.
const double kQuarterTurn = 90 / ClosedConstants(kSteep).n;

// A row whose plane point is the closed form's: exact on the sphere; on the
// ellipsoid the three-term series of the forward is centimetres off the full
// arc, and the cone constant it gives turns that into decimetres far out.
ProjectionCase Closed(const char* id, const Cone& cone, double longitude, double latitude,
                      double tolerance = 0.05) {
  const PlanePoint plane = Eqdc(cone, longitude, latitude);
  if (cone.a == cone.b)
    return BothWays(id, ConeParameters(cone), longitude, latitude, plane[1], plane[2], 1e-6, 1e-9);
  return BothWays(id, ConeParameters(cone), longitude, latitude, plane[1], plane[2], tolerance,
                  tolerance / 2e4);
}

// clang-format off
const ProjectionCase kCases[] = {
    // The published worked example, printed to 0.1 m and computed with a
    // longer meridian series.
    BothWays("Clarke 1866 worked example", ConeParameters(kClarkeCone), -75, 35, 1885051.9, 4084897.4, 0.1, 1e-6),
    Closed("closed form of the worked example", kClarkeCone, -75, 35),
    BothWays("ellipsoid origin", ConeParameters(kClarkeCone), -96, 0, 0, 0, 0, 0),
    Closed("ellipsoid south of the equator, west", kClarkeCone, -130, -25),
    Closed("ellipsoid cone angle beyond 90", kSteepClarke, -160, 10, 0.5),
    Closed("sphere q1", kSphereCone, -75, 35),
    Closed("sphere north pole is an arc", kSphereCone, -60, 90),
    Closed("sphere southern cone", kSphereSouthCone, -110, -40),
    Closed("sphere single standard parallel", kSphereTangent, 30, 55),
    Closed("sphere parallels 30 and -29 are accepted", kSphereNearlySymmetric, 20, 10),
    Closed("sphere 190 east wraps to 170 west", kSphereAt170, -175, 40),
    // Cone angles beyond a quarter turn come back in their own half-plane.
    Closed("sphere cone angle beyond 90, east", kSteep, 150, 20),
    Closed("sphere cone angle beyond 90, west", kSteep, -150, 20),
    Closed("sphere southern cone angle beyond 90", kSteepSouth, -150, -20),
    BothWays("sphere level with the apex", ConeParameters(kSteep), kQuarterTurn, 20, Eqdc(kSteep, kQuarterTurn, 20)[1], ClosedConstants(kSteep).apex, 1e-6, 1e-9),
};
// clang-format on

TEST(EquidistantConic, ForwardAndInverseMatchPublishedAndClosedValues) {
  testing_support::ExpectCases(8, kCases);
}

TEST(EquidistantConic, OnTheEllipsoidTheRoundTripShiftsTheLatitudeByTheMissingSixthTerm) {
  // Forward three terms, inverse four: the latitude comes back moved by the
  // e3 term over the slope of the series.
  const double es = SquaredEccentricity(kClarkeCone);
  const double e0 = MeridianCoefficient0(es);
  const double e1 = MeridianCoefficient1(es);
  const double e2 = MeridianCoefficient2(es);
  const double e3 = MeridianCoefficient3(es);
  ProjectionSession run = Session(kClarkeCone);
  for (double latitude : {0.0, 15.0, 30.0, 45.0, 60.0, 75.0, -45.0}) {
    const double phi = latitude * kDegree;
    const double shift =
        e3 * std::sin(6 * phi) / (e0 - 2 * e1 * std::cos(2 * phi) + 4 * e2 * std::cos(4 * phi));
    const PlanePoint plane = run.Forward(-90, latitude);
    const GeographicPoint back = run.Inverse(plane[1], plane[2]);
    EXPECT_NEAR((back[2] - latitude) * kDegree, shift, 1.5e-11) << latitude;
    EXPECT_NEAR(back[1], -90, 1e-12) << latitude;
  }
  EXPECT_GT(e3 / e0, 3e-9);  // the shift at 45 degrees is not lost in the tolerance
}

TEST(EquidistantConic, ParallelsSymmetricAboutTheEquatorAreRefused) {
  for (const Cone& cone : {Cone{kClarkeA, kClarkeB, 30, -30, -96}, Cone{kSphereR, kSphereR, 0, 0, 0}}) {
    ProjectionSession run = Session(cone);
    testing_support::ExpectRefusedForward(
        run, -90, 40, " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE \n SIDES OF EQUATOR\n", 401,
        std::to_string(cone.parallel1));
  }
}

TEST(EquidistantConic, AFailedLatitudeIterationStillCompletesThePointInDegrees) {
  // On an ellipsoid this flat the footpoint iteration does not contract
  // within its corrections.
  ProjectionSession run = Session({1000, 500, 20, 40, 0});
  const PlanePoint plane = run.Forward(3, 30);
  const GeographicPoint geographic =
      testing_support::ExpectLatitudeFailure(run, plane[1], plane[2], 23, GeographicPoint(111, 222));
  EXPECT_NEAR(geographic[1], 3, 1e-12);
  EXPECT_NEAR(geographic[2], 30, 0.1);
}

}  // namespace
}  // namespace projlib
