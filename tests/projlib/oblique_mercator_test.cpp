#include "projlib/oblique_mercator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/memory_console.h"
#include "projlib/projection.h"
#include "support/projection_run.h"

namespace projlib {
namespace {

using testing_support::BothWays;
using testing_support::ProjectionCase;
using testing_support::ProjectionSession;
using testing_support::RoundTripOnly;

using testing_support::kClarkeA;
using testing_support::kClarkeB;
using testing_support::kSphereR;
constexpr double kDegree = kPi / 180;

// A central line through two points, with the scale factor at the centre.
struct Line {
  double a, b;                    // axes, metres
  double k0, centre;              // centre latitude, degrees
  double lat1, lon1, lat2, lon2;  // degrees
};

// Slot 5, a longitude of the file's layout, is not read.
ProjectionParameters Parameters(const Line& line) {
  return testing_support::Slots(
      {line.a, line.b, line.k0, line.centre, 0, line.lat1, line.lon1, line.lat2, line.lon2});
}

// The great circle leaning 75 degrees to the equator through its node at
// longitude 0: the first point lies 120 degrees along it from the node (past
// a quarter turn), the second 30 degrees; some 10000 km apart.
constexpr Line kLongSphere{kSphereR, kSphereR, 1, 40, 56.8, 155.8, 28.9, 8.5};
constexpr Line kLongClarke{kClarkeA, kClarkeB, 0.9996, 40, 56.8, 155.8, 28.9, 8.5};
constexpr Line kClarkeUsa{kClarkeA, kClarkeB, 1, 40, 47.5, -122.5, 27.5, -72.5};
constexpr Line kSouthSphere{kSphereR, kSphereR, 0.9996, -30, -40, -60, -10, 20};
constexpr Line kSouthClarke{kClarkeA, kClarkeB, 0.9996, -30, -40, -60, -10, 20};
// The points lie 30 degrees apart across the 180th meridian.
constexpr Line kAntimeridianSphere{kSphereR, kSphereR, 1, 30, 20, 170, 45, -160};
constexpr Line kAntimeridianClarke{kClarkeA, kClarkeB, 1, 30, 20, 170, 45, -160};
constexpr Line kMeridianSphere{kSphereR, kSphereR, 1, 30, 10, 20, 60, 20};
// First points on the equator.
constexpr Line kEquatorSphere{kSphereR, kSphereR, 1, 15, 0, 10, 30, 40};
constexpr Line kEquatorClarke{kClarkeA, kClarkeB, 1, 0, 0, 10, 30, 40};
constexpr Line kEquatorClarkeCentre30{kClarkeA, kClarkeB, 0.9996, 30, 0, 10, 30, 40};
constexpr Line kSecondOnEquatorSphere{kSphereR, kSphereR, 1, 20, 40, -10, 0, 30};

// The spherical oblique Mercator by vector geometry: u is the arc along the
// central great circle from its node on the equator (the one within a
// quarter turn of the points' mean longitude), v the Mercator distance from
// it; (v, u) turned by the azimuth alpha of the line at the centre latitude.
struct Vec {
  double x, y, z;
};
Vec UnitVector(double longitude, double latitude) {
  const double lon = longitude * kDegree;
  const double lat = latitude * kDegree;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}
double Dot(Vec p, Vec q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Vec Cross(Vec p, Vec q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }
Vec Scaled(Vec p, double s) { return {p.x * s, p.y * s, p.z * s}; }
Vec Normalised(Vec p) { return Scaled(p, 1 / std::sqrt(Dot(p, p))); }

struct SphereLine {
  Vec node, along, pole;
  double sin_alpha, cos_alpha;
};

SphereLine GreatCircle(const Line& line) {
  const Vec north{0, 0, 1};
  const Vec normal = Normalised(Cross(UnitVector(line.lon1, line.lat1), UnitVector(line.lon2, line.lat2)));
  Vec node = Normalised(Cross(north, normal));
  const double mean = line.lon1 + std::remainder(line.lon2 - line.lon1, 360.0) / 2;
  if (Dot(node, UnitVector(mean, 0)) < 0) node = Scaled(node, -1);
  Vec along = Cross(normal, node);
  if (along.z < 0) along = Scaled(along, -1);
  const double sin_azimuth = Dot(along, Cross(north, node));
  const double sin_alpha = std::clamp(sin_azimuth / std::cos(line.centre * kDegree), -1.0, 1.0);
  return {node, along, Cross(node, along), sin_alpha, std::sqrt(1 - sin_alpha * sin_alpha)};
}

double NodeLongitude(const Line& line) {
  const Vec node = GreatCircle(line).node;
  return std::atan2(node.y, node.x) / kDegree;
}

PlanePoint Omerc(const Line& line, double longitude, double latitude) {
  const SphereLine c = GreatCircle(line);
  const Vec p = UnitVector(longitude, latitude);
  const double r = line.a * line.k0;
  const double v = -r * std::atanh(Dot(p, c.pole));
  double arc = std::atan2(Dot(p, c.along), Dot(p, c.node));
  if (arc < -kHalfPi) arc += 2 * kPi;  // u runs from a quarter turn behind the node to three ahead
  const double u = r * arc;
  return PlanePoint(v * c.cos_alpha + u * c.sin_alpha, u * c.cos_alpha - v * c.sin_alpha);
}

// Sphere rows: the closed form, to a micrometre, and back to rounding.
ProjectionCase Sph(const char* id, const Line& line, double longitude, double latitude) {
  const PlanePoint plane = Omerc(line, longitude, latitude);
  return BothWays(id, Parameters(line), longitude, latitude, plane[1], plane[2], 1e-6, 1e-9);
}
// Ellipsoid rows, which have no closed form here: the round trip, to the
// tolerance of the latitude iteration.
ProjectionCase Ell(const char* id, const Line& line, double longitude, double latitude) {
  return RoundTripOnly(id, Parameters(line), longitude, latitude, 6e-9);
}

// clang-format off
const ProjectionCase kCases[] = {
    Sph("long line, first point past a quarter turn", kLongSphere, 155.8, 56.8),
    Sph("long line, second point", kLongSphere, 8.5, 28.9),
    Sph("long line, behind the origin", kLongSphere, -8.5, -28.9),
    Sph("long line, past a half turn", kLongSphere, -174.6, -19.3),
    Sph("long line, far side", kLongSphere, -150, -30),
    Sph("long line, 3000 km off", kLongSphere, 120, 40),
    Sph("long line, north", kLongSphere, 60, 70),
    Sph("long line, south", kLongSphere, 20, -60),
    Sph("long line, north pole", kLongSphere, NodeLongitude(kLongSphere), 90),
    Sph("long line, south pole", kLongSphere, NodeLongitude(kLongSphere), -90),
    Sph("southern line", kSouthSphere, -30, -25),
    Sph("southern line, equator", kSouthSphere, 0, 0),
    Sph("across the 180th meridian, east", kAntimeridianSphere, 175, 30),
    Sph("across the 180th meridian, west", kAntimeridianSphere, -170, 50),
    Sph("along a meridian", kMeridianSphere, 25, 40),
    Sph("along a meridian, far side", kMeridianSphere, -150, 20),
    Sph("first point on the equator", kEquatorSphere, 25, 10),
    Sph("second point on the equator", kSecondOnEquatorSphere, 20, 15),
    Ell("long line, first point past a quarter turn", kLongClarke, 155.8, 56.8),
    Ell("long line, second point", kLongClarke, 8.5, 28.9),
    Ell("long line, behind the origin", kLongClarke, -8.5, -28.9),
    Ell("long line, past a half turn", kLongClarke, -174.6, -19.3),
    Ell("long line, far side", kLongClarke, -150, -30),
    Ell("long line, 3000 km off", kLongClarke, 120, 40),
    Ell("long line, south", kLongClarke, 20, -60),
    Ell("United States line, centre", kClarkeUsa, -75, 40),
    Ell("United States line, west", kClarkeUsa, -100, 45),
    Ell("United States line, south", kClarkeUsa, -90, 10),
    Ell("southern line", kSouthClarke, -30, -25),
    Ell("across the 180th meridian", kAntimeridianClarke, -170, 50),
    Ell("first point on the equator", kEquatorClarke, 25, 10),
    Ell("first point on the equator, centre 30", kEquatorClarkeCentre30, 5, -10),
};
// clang-format on

TEST(ObliqueMercator, ForwardAndInverseMatchTheSphereAndComeBack) { testing_support::ExpectCases(7, kCases); }

// A unit set up directly, to read its state.
class Unit {
 public:
  explicit Unit(const Line& line) : direct_(Parameters(line)) {}
  PlanePoint Forward(double longitude, double latitude) {
    PlanePoint plane;
    EXPECT_TRUE(direct_.unit.Forward(longitude * kDegree, latitude * kDegree, plane, direct_.report));
    return plane;
  }
  // The oblique coordinates of a plane point.
  double U(PlanePoint p) const { return p[2] * State().cos_alpha + p[1] * State().sin_alpha; }
  double V(PlanePoint p) const { return p[1] * State().cos_alpha - p[2] * State().sin_alpha; }
  const ObliqueMercatorState& State() const { return direct_.unit.State(); }
  bool Accepted() const { return direct_.accepted; }
  const std::string& Output() const { return direct_.console.Output(); }

 private:
  testing_support::InitialisedUnit<ObliqueMercator> direct_;
};

TEST(ObliqueMercator, BothDefiningPointsLieOnTheCentralLine) {
  for (const Line& line : {kLongSphere, kLongClarke, kClarkeUsa, kSouthSphere, kSouthClarke,
                           kAntimeridianSphere, kAntimeridianClarke, kMeridianSphere, kEquatorSphere,
                           kEquatorClarke, kEquatorClarkeCentre30, kSecondOnEquatorSphere}) {
    Unit unit(line);
    ASSERT_TRUE(unit.Accepted()) << line.lat1 << ", " << line.lon1;
    EXPECT_NEAR(unit.V(unit.Forward(line.lon1, line.lat1)), 0, 1e-6 * line.a)
        << line.lat1 << ", " << line.lon1;
    EXPECT_NEAR(unit.V(unit.Forward(line.lon2, line.lat2)), 0, 1e-6 * line.a)
        << line.lat1 << ", " << line.lon1;
    EXPECT_EQ(unit.Output(), "");
  }
}

TEST(ObliqueMercator, TheLongLineReachesPastAQuarterAndAHalfTurnOfTheAposphere) {
  for (const Line& line : {kLongSphere, kLongClarke}) {
    Unit unit(line);
    const double turns = unit.State().oblique_constant_b / unit.State().oblique_constant_a / (2 * kPi);
    EXPECT_GT(unit.U(unit.Forward(line.lon1, line.lat1)) * turns, 0.25);
    EXPECT_GT(unit.U(unit.Forward(-174.6, -19.3)) * turns, 0.5);
    EXPECT_LT(unit.U(unit.Forward(-8.5, -28.9)), 0);
  }
}

TEST(ObliqueMercator, PointScaleIsTheSameAlongTheMeridianAndTheParallel) {
  struct Position {
    double longitude, latitude;  // degrees
  };
  const double es = 1 - (kClarkeB / kClarkeA) * (kClarkeB / kClarkeA);
  for (const Line& line : {kClarkeUsa, kLongClarke}) {
    Unit unit(line);
    // The defining points, and points some 100 km off the line.
    for (const Position at : {Position{line.lon1, line.lat1}, Position{line.lon2, line.lat2},
                              Position{line.lon1, line.lat1 + 1}, Position{line.lon2 + 0.5, line.lat2 - 1}}) {
      constexpr double kStep = 1e-5;  // degrees
      auto difference = [&](double dlon, double dlat) {
        const PlanePoint p = unit.Forward(at.longitude + dlon, at.latitude + dlat);
        const PlanePoint q = unit.Forward(at.longitude - dlon, at.latitude - dlat);
        return std::pair{(p[1] - q[1]) / (2 * kStep * kDegree), (p[2] - q[2]) / (2 * kStep * kDegree)};
      };
      const double s = std::sin(at.latitude * kDegree);
      const double w = std::sqrt(1 - es * s * s);
      const double meridian_radius = kClarkeA * (1 - es) / (w * w * w);
      const double parallel_radius = kClarkeA * std::cos(at.latitude * kDegree) / w;
      const auto [mx, my] = difference(0, kStep);
      const auto [px, py] = difference(kStep, 0);
      const double h = std::hypot(mx, my) / meridian_radius;
      const double k = std::hypot(px, py) / parallel_radius;
      EXPECT_NEAR(h / k, 1, 1e-8) << at.longitude << ", " << at.latitude;
      // Meridian and parallel still cross at right angles.
      EXPECT_NEAR((mx * px + my * py) / (std::hypot(mx, my) * std::hypot(px, py)), 0, 1e-8)
          << at.longitude << ", " << at.latitude;
    }
  }
}

TEST(ObliqueMercator, TheScaleIsK0WhereTheCentralLineCrossesTheCentreLatitude) {
  const double es = 1 - (kClarkeB / kClarkeA) * (kClarkeB / kClarkeA);
  for (double centre : {30.0, 40.0}) {
    const Line line{kClarkeA, kClarkeB, 0.9996, centre, 47.5, -122.5, 27.5, -72.5};
    Unit unit(line);
    // The crossing, by bisection on v between the two defining longitudes.
    double west = line.lon1;
    double east = line.lon2;
    const bool west_positive = unit.V(unit.Forward(west, centre)) > 0;
    for (int i = 0; i < 60; ++i) {
      const double middle = (west + east) / 2;
      (unit.V(unit.Forward(middle, centre)) > 0) == west_positive ? west = middle : east = middle;
    }
    constexpr double kStep = 1e-5;  // degrees
    const PlanePoint p = unit.Forward(west + kStep, centre);
    const PlanePoint q = unit.Forward(west - kStep, centre);
    const double s = std::sin(centre * kDegree);
    const double parallel_radius = kClarkeA * std::cos(centre * kDegree) / std::sqrt(1 - es * s * s);
    EXPECT_NEAR(std::hypot(p[1] - q[1], p[2] - q[2]) / (2 * kStep * kDegree) / parallel_radius, 0.9996, 1e-8)
        << centre;
  }
}

TEST(ObliqueMercator, AQuarterTurnOfTheAposphereFromTheOriginHasNoJump) {
  // There the arctangent's divisor cos(B delta) vanishes: the point must lie
  // where its neighbours toward the origin meridian lead.
  for (const Line& line : {kClarkeUsa, kLongClarke}) {
    Unit unit(line);
    const double b = unit.State().oblique_constant_b;
    const double lambda0 = unit.State().central_meridian / kDegree;
    for (double side : {1.0, -1.0}) {
      const double quarter = side * 90 / b;  // degrees of longitude from lambda0
      ASSERT_LT(std::fabs(std::cos(b * quarter * kDegree)), 1e-7);
      for (double latitude : {-60.0, -20.0, 0.0, 30.0, 70.0}) {
        constexpr double kStep = 2e-5;  // degrees
        const PlanePoint at = unit.Forward(lambda0 + quarter, latitude);
        const PlanePoint near = unit.Forward(lambda0 + quarter - side * kStep, latitude);
        const PlanePoint nearer = unit.Forward(lambda0 + quarter - side * 2 * kStep, latitude);
        EXPECT_NEAR(at[1], 2 * near[1] - nearer[1], 0.01) << side << ", " << latitude;
        EXPECT_NEAR(at[2], 2 * near[2] - nearer[2], 0.01) << side << ", " << latitude;
      }
    }
  }
}

struct RefusedCase {
  const char* id;
  Line line;
};

TEST(ObliqueMercator, ImproperParametersAreRefusedBeforeAnythingIsComputed) {
  const RefusedCase kRefused[] = {
      {"points of the same latitude", {kClarkeA, kClarkeB, 1, 40, 30, -100, 30, -80}},
      {"points of the same latitude on a pole", {kClarkeA, kClarkeB, 1, 90, 90, -100, 90, -80}},
      {"latitudes 1e-11 radian apart", {kClarkeA, kClarkeB, 1, 40, 30, -100, 30 + 1e-11 / kDegree, -80}},
      {"first point on the north pole", {kClarkeA, kClarkeB, 1, 40, 90, 0, 30, -80}},
      {"first point on the south pole", {kSphereR, kSphereR, 1, 40, -90, 0, 30, -80}},
      {"centre on the north pole", {kClarkeA, kClarkeB, 1, 90, 45, 0, 30, -80}},
      {"centre on the south pole", {kClarkeA, kClarkeB, 1, -90, 45, 0, 30, -80}},
  };
  for (const RefusedCase& row : kRefused) {
    ProjectionSession run(7, Parameters(row.line));
    testing_support::ExpectRefusedForward(run, -90, 40, " IMPROPER PARAMETER\n", 2002, row.id);
    Unit unit(row.line);
    EXPECT_FALSE(unit.Accepted()) << row.id;
    EXPECT_EQ(unit.State().oblique_constant_b, 0) << row.id;
  }
}

TEST(ObliqueMercator, ThePolesOfTheCentralLineProjectIntoInfinity) {
  // The line runs along the meridian 20 E; its poles lie on the equator at
  // 110 E and 70 W.
  ProjectionSession run(7, Parameters(kMeridianSphere));
  PlanePoint plane = run.Forward(25, 40);
  const PlanePoint previous = plane;
  EXPECT_FALSE(run.Forward(110, 0, plane));
  EXPECT_FALSE(run.Forward(-70, 0, plane));
  EXPECT_EQ(run.Console().Output(), "POINT PROJECTS INTO INFINITY\nPOINT PROJECTS INTO INFINITY\n");
  EXPECT_EQ(run.Error(), 2001);
  EXPECT_EQ(plane[1], previous[1]);
  EXPECT_EQ(plane[2], previous[2]);
  testing_support::ExpectCodeKeptUntilAnInverse(run, 100, 1, 2001);
}

TEST(ObliqueMercator, AFailedLatitudeIterationWritesOnlyTheLatitudeInRadians) {
  // On an ellipsoid this flat the conformal latitude iteration does not
  // contract within its corrections.
  ProjectionSession run(7, Parameters({1000, 500, 1, 10, 20, 0, -10, 30}));
  testing_support::ExpectOnlyTheLatitudeInRadians(run, 3, 30, 22);
}

}  // namespace
}  // namespace projlib
