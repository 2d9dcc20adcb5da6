/*
 * Checks whether a latitude and longitude form a valid position, whether two positions are the
 * same place when whole turns of longitude are ignored, and how a longitude is moved by whole
 * turns to lie near another. Each check runs a table through a loop, and the row's id labels a
 * failure. The last loop also uses the point comparison tested before it, to show that only whole
 * turns were added.
 */
#include "core/map_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using core::MapPositionFault;

// Just one fault is reported for a position, in a fixed order: not finite first, then latitude,
// then longitude. So (95, NaN) gives kNotFinite and (-100, 400) gives kLatitude.
struct PositionCase {
  const char* id;
  double latitude, longitude;  // degrees
  MapPositionFault fault;
};

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");
// The doubles just beyond the limits.
const double kPastNorth = std::nextafter(90.0, 91.0);
// The nearest double above 360. As 360 itself is accepted, this pins the limit with no value left
// between.
const double kPastEast = std::nextafter(360.0, 361.0);

// Longitude may run to 360 either way, not just 180, so a line can cross the date line without a
// jump in its numbers.
const PositionCase kPositions[] = {
    {"the origin", 0, 0, MapPositionFault::kNone},
    {"the poles and the limits of longitude are positions", 90, -360, MapPositionFault::kNone},
    {"the south pole, east limit", -90, 360, MapPositionFault::kNone},
    {"a line past the date line", 65.5, -190.25, MapPositionFault::kNone},
    {"just north of the pole", kPastNorth, 0, MapPositionFault::kLatitude},
    {"just south of the pole", -kPastNorth, 0, MapPositionFault::kLatitude},
    {"just east of the limit", 0, kPastEast, MapPositionFault::kLongitude},
    {"just west of the limit", 0, -kPastEast, MapPositionFault::kLongitude},
    {"x, y of a drawing", 5000, 5000, MapPositionFault::kLatitude},
    {"latitude is told before longitude", -100, 400, MapPositionFault::kLatitude},
    {"an infinite latitude", kInfinity, 0, MapPositionFault::kNotFinite},
    {"an infinite longitude", 0, -kInfinity, MapPositionFault::kNotFinite},
    {"no number, before a latitude beyond", 95, kNan, MapPositionFault::kNotFinite},
    {"no number as latitude", kNan, 0, MapPositionFault::kNotFinite},
};

TEST(MapPosition, LatitudeWithin90LongitudeWithin360FiniteNumbers) {
  for (const PositionCase& row : kPositions) {
    EXPECT_EQ(core::FaultOfMapPosition(row.latitude, row.longitude), row.fault) << row.id;
  }
}

// apart is the larger of the two differences, not their diagonal: (1, 10) and (0.5, 10.25) differ
// by 0.5 and 0.25, which gives 0.5. The longitude difference is taken the short way round, so it
// is at most 180.
struct SamePointCase {
  const char* id;
  core::MapPosition a, b;  // degrees
  bool same;
  double apart;  // degrees
};

// The rows place the limit between 1e-6, still the same point, and 2e-6, no longer the same.
const SamePointCase kSamePoints[] = {
    {"one point", {45, 10}, {45, 10}, true, 0},
    {"east of the date line and its west form", {60, 180.3}, {60, -179.7}, true, 0},
    {"west of the date line and its east form", {60, -180.3}, {60, 179.7}, true, 0},
    {"the date line from both sides", {0, 180}, {0, -180}, true, 0},
    {"a whole turn", {0, 360}, {0, 0}, true, 0},
    {"just within, across the prime meridian", {0, 359.9999995}, {0, 0}, true, 360 - 359.9999995},
    {"longitudes just within", {0, 0}, {0, 1e-6}, true, 1e-6},
    {"longitudes just beyond", {0, 0}, {0, 2e-6}, false, 2e-6},
    {"latitudes just within", {1e-6, 0}, {0, 0}, true, 1e-6},
    {"latitudes just beyond", {-2e-6, 0}, {0, 0}, false, 2e-6},
    {"beyond across the date line", {60, 180.3}, {60, -179.7 + 2e-6}, false, 2e-6},
    {"the other side of the globe", {0, 10}, {0, -170}, false, 180},
    {"half a degree each way", {1, 10}, {0.5, 10.25}, false, 0.5},
    {"latitudes are not taken modulo 360", {10, 0}, {-350, 0}, false, 360},
};

TEST(MapPosition, TheSamePointByLatitudeAndLongitudeModulo360) {
  for (const SamePointCase& row : kSamePoints) {
    EXPECT_EQ(core::SameMapPoint(row.a, row.b), row.same) << row.id;
    EXPECT_EQ(core::SameMapPoint(row.b, row.a), row.same) << row.id << ", the other way";
    // Differences of numbers near 360 carry rounding errors, so an exact comparison could fail.
    // 1e-9 is far above those errors and far below the 1e-6 at stake.
    EXPECT_NEAR(core::MapPointsApart(row.a, row.b), row.apart, 1e-9) << row.id;
  }
  // Ordered comparisons with NaN are false, so a check written as "not beyond the limit" would
  // call these points the same.
  EXPECT_FALSE(core::SameMapPoint({kNan, 0}, {0, 0}));
  EXPECT_FALSE(core::SameMapPoint({0, 0}, {0, kNan}));
}

struct BesideCase {
  const char* id;
  double longitude, read, written;  // degrees
};

const BesideCase kBeside[] = {
    {"no wrap: as it is", 179.97000000000003, 179.97, 179.97000000000003},
    {"no wrap by the date line", -179.9, -179.95, -179.9},
    {"just 180 apart the other way: as it is", 180, 0, 180},
    {"just 180 apart: as it is", -100, 80, -100},
    {"-180 read as 179.99999999999997 goes east", -180, 179.99999999999997, 180},
    {"just west of -180 read east of 180", -179.7, 180.3, 180.3},
    {"read west of -180", 179.7, -180.3, -180.3},
    {"read a turn and more away", 10, 370.5, 370},
    {"read two turns west", 0.25, -719.75, -719.75},
    {"no number stays no number", kNan, 10, kNan},
    {"beside no number: as it is", 10, kNan, 10},
};

TEST(MapPosition, ALongitudeIsBroughtWithin180DegreesOfTheOneRead) {
  for (const BesideCase& row : kBeside) {
    const double written = core::LongitudeBeside(row.longitude, row.read);
    // NaN does not equal itself, so EXPECT_EQ could not confirm it, and the later checks would
    // fail too.
    if (std::isnan(row.written)) {
      EXPECT_TRUE(std::isnan(written)) << row.id;
      continue;
    }
    EXPECT_EQ(written, row.written) << row.id;
    // With no number as read there is no distance to measure; the row has already shown that the
    // longitude came back unchanged.
    if (!std::isnan(row.read)) {
      EXPECT_LE(std::fabs(written - row.read), 180.0) << row.id;
      EXPECT_TRUE(core::SameMapPoint({0, written}, {0, row.longitude})) << row.id << ": a whole turn only";
    }
  }
}

}  // namespace
