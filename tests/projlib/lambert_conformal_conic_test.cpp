#include "projlib/lambert_conformal_conic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "projlib/projection.h"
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

ProjectionSession Session(const Cone& cone) { return ProjectionSession(3, ConeParameters(cone)); }

// The Lambert conformal conic in closed form through the isometric latitude
// psi = atanh(sin phi) - e atanh(e sin phi): the arc of latitude phi has
// radius a F exp(-n psi).
struct ClosedCone {
  double a, e, n, f, meridian;
};

ClosedCone ClosedConstants(const Cone& cone) {
  const double e = std::sqrt(1 - (cone.b / cone.a) * (cone.b / cone.a));
  auto m = [e](double phi) { return std::cos(phi) / std::sqrt(1 - std::pow(e * std::sin(phi), 2)); };
  auto psi = [e](double phi) { return std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi)); };
  const double phi1 = cone.parallel1 * kDegree;
  const double phi2 = cone.parallel2 * kDegree;
  const double n = cone.parallel1 == cone.parallel2 ? std::sin(phi1)
                                                    : std::log(m(phi1) / m(phi2)) / (psi(phi2) - psi(phi1));
  return {cone.a, e, n, m(phi1) * std::exp(n * psi(phi1)) / n, cone.meridian};
}

PlanePoint Lcc(const Cone& cone, double longitude, double latitude) {
  const ClosedCone c = ClosedConstants(cone);
  const double phi = latitude * kDegree;
  const double psi = std::atanh(std::sin(phi)) - c.e * std::atanh(c.e * std::sin(phi));
  const double rho = c.a * c.f * std::exp(-c.n * psi);
  const double theta = c.n * std::remainder(longitude - c.meridian, 360.0) * kDegree;
  return PlanePoint(rho * std::sin(theta), c.a * c.f - rho * std::cos(theta));
}

constexpr Cone kClarkeCone{kClarkeA, kClarkeB, 33, 45, -96};
constexpr Cone kSphereCone{kSphereR, kSphereR, 33, 45, -96};
constexpr Cone kSphereSouthCone{kSphereR, kSphereR, -33, -45, -96};
constexpr Cone kSphereTangent{kSphereR, kSphereR, 40, 40, 10};
constexpr Cone kSphereAt170{kSphereR, kSphereR, 33, 45, 170};
// n about 0.78: a longitude 115 degrees from the central meridian has a cone
// angle of a quarter turn.
constexpr Cone kSteep{kSphereR, kSphereR, 45, 60, 0};
constexpr Cone kSteepSouth{kSphereR, kSphereR, -45, -60, 0};
constexpr Cone kSteepClarke{kClarkeA, kClarkeB, 45, 60, 0};

// The longitude whose cone angle is a quarter turn: there the plane point
// lies level with the apex and the inverse's quotient has a zero divisor.
const double kQuarterTurn = 90 / ClosedConstants(kSteep).n;

// A row whose plane point is the closed form's.
ProjectionCase Closed(const char* id, const Cone& cone, double longitude, double latitude,
                      double back_tolerance) {
  const PlanePoint plane = Lcc(cone, longitude, latitude);
  return BothWays(id, ConeParameters(cone), longitude, latitude, plane[1], plane[2], 1e-6, back_tolerance);
}

// clang-format off
const ProjectionCase kCases[] = {
    // The published worked example, printed to 0.1 m.
    BothWays("Clarke 1866 worked example", ConeParameters(kClarkeCone), -75, 35, 1894410.9, 4401400.5, 0.05, 1e-6),
    Closed("closed form of the worked example", kClarkeCone, -75, 35, 6e-9),
    BothWays("ellipsoid origin", ConeParameters(kClarkeCone), -96, 0, 0, 0, 0, 6e-9),
    Closed("ellipsoid south of the equator, west", kClarkeCone, -130, -25, 6e-9),
    Closed("sphere q1", kSphereCone, -75, 35, 1e-9),
    Closed("sphere southern cone", kSphereSouthCone, -110, -40, 1e-9),
    Closed("sphere single standard parallel", kSphereTangent, 30, 55, 1e-9),
    Closed("sphere 190 east wraps to 170 west", kSphereAt170, -175, 40, 1e-9),
    // Cone angles beyond a quarter turn come back in their own half-plane.
    Closed("sphere cone angle beyond 90, east", kSteep, 150, 20, 1e-9),
    Closed("sphere cone angle beyond 90, west", kSteep, -150, 20, 1e-9),
    Closed("sphere southern cone angle beyond 90", kSteepSouth, -150, -20, 1e-9),
    Closed("ellipsoid cone angle beyond 90", kSteepClarke, -160, 10, 6e-9),
    BothWays("sphere level with the apex", ConeParameters(kSteep), kQuarterTurn, 20, Lcc(kSteep, kQuarterTurn, 20)[1], Lcc(kSteep, 0, 90)[2], 1e-6, 1e-9),
};
// clang-format on

TEST(LambertConformalConic, ForwardAndInverseMatchPublishedAndClosedValues) {
  testing_support::ExpectCases(3, kCases);
}

TEST(LambertConformalConic, ThePoleAtTheApexMapsToItForEveryLongitudeAndBack) {
  for (const Cone& cone : {kClarkeCone, kSphereSouthCone}) {
    const double pole = cone.parallel1 > 0 ? 90 : -90;
    ProjectionSession run = Session(cone);
    const PlanePoint apex = run.Forward(-96, pole);
    EXPECT_EQ(apex[1], 0) << pole;
    EXPECT_NEAR(apex[2], Lcc(cone, -96, pole)[2], 1e-6) << pole;
    for (double longitude : {-180.0, -10.0, 84.0}) {
      const PlanePoint plane = run.Forward(longitude, pole);
      EXPECT_EQ(plane[1], 0) << longitude;
      EXPECT_EQ(plane[2], apex[2]) << longitude;
    }
    const GeographicPoint back = run.Inverse(0, apex[2]);
    EXPECT_DOUBLE_EQ(back[1], -96) << pole;
    EXPECT_DOUBLE_EQ(back[2], pole) << pole;
    EXPECT_EQ(run.Console().Output(), "") << pole;
  }
}

TEST(LambertConformalConic, ParallelsSymmetricAboutTheEquatorAreRefused) {
  for (const Cone& cone : {Cone{kClarkeA, kClarkeB, 33, -33, -96}, Cone{kSphereR, kSphereR, 0, 0, 0}}) {
    ProjectionSession run = Session(cone);
    testing_support::ExpectRefusedForward(
        run, -90, 40, " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE \n SIDES OF EQUATOR\n", 401,
        std::to_string(cone.parallel1));
  }
}

TEST(LambertConformalConic, ThePoleAwayFromTheApexCannotBeProjected) {
  for (double sense : {1.0, -1.0}) {
    ProjectionSession run = Session({kClarkeA, kClarkeB, sense * 33, sense * 45, -96});
    PlanePoint plane = run.Forward(-80, sense * 30);
    const PlanePoint previous = plane;
    EXPECT_FALSE(run.Forward(-80, -sense * 90, plane));
    EXPECT_EQ(run.Console().Output(), "POINT CANNOT BE PROJECTED\n");
    EXPECT_EQ(run.Error(), 402);
    EXPECT_EQ(plane[1], previous[1]);
    EXPECT_EQ(plane[2], previous[2]);
    // Within 1e-10 radian of the pole counts as the pole.
    EXPECT_FALSE(run.Forward(-80, -sense * (90 - 0.5e-10 / kDegree), plane));
    testing_support::ExpectCodeKeptUntilAnInverse(run, -70, sense * 50, 402);
  }
}

TEST(LambertConformalConic, AFailedLatitudeIterationWritesOnlyTheLatitudeInRadians) {
  // On an ellipsoid this flat the conformal latitude iteration does not
  // contract within its corrections.
  ProjectionSession run = Session({1000, 500, 20, 40, 0});
  testing_support::ExpectOnlyTheLatitudeInRadians(run, 3, 30, 22);
}

}  // namespace
}  // namespace projlib
