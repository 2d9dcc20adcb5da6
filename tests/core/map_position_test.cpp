/*
 * Runs a table of latitude and longitude pairs through core::FaultOfMapPosition and compares the
 * fault returned with the one in the row. The rows fix the limits, which are themselves valid, and
 * the precedence of faults. A value that is not finite is reported first, then latitude, then
 * longitude: 95 with a NaN gives kNotFinite, and -100 with 400 gives kLatitude.
 */
#include "core/map_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using core::MapPositionFault;

struct PositionCase {
  const char* id;
  double latitude, longitude;  // degrees
  MapPositionFault fault;
};

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");
// The doubles just beyond the limits.
const double kPastNorth = std::nextafter(90.0, 91.0);
// This is 360 + 2^-44, which would round back to 360 as a float, so the rows using it also fail if
// the check narrows its arguments.
const double kPastEast = std::nextafter(360.0, 361.0);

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

}  // namespace
