// The map filter by the date line: a kept point comes back from the
// projection's inverse with its longitude in [-180, 180], and is written on
// the side of the date line it was read on (its longitude brought within 180
// degrees of the longitude as read). Where nothing wraps, the line is
// written exactly as the round through the projection gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/line_data_base.h"
#include "platform/memory_console.h"
#include "platform/memory_files.h"
#include "support/filter_session.h"
#include "support/map_filter_round.h"
#include "support/test_bases.h"
#include "takvur/map_filter.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::MapPoints;

// Lambert conformal conic and Albers, standard parallels 40 N and 60 N,
// central meridian 170 W, GRS 80 in kilometres: both hold at 180 E.
const char kLambert170W[] = "3\n6378.137, 6356.752314\n40,0,0,N\n60,0,0,N\n170,0,0,W\n";
const char kAlbers170W[] = "2\n6378.137, 6356.752314\n40,0,0,N\n60,0,0,N\n170,0,0,W\n";
const char kLambert180E[] = "3\n6378.137, 6356.752314\n40,0,0,N\n60,0,0,N\n180,0,0,E\n";
const char kTransverseMercator180E[] = "1\n6378.2064\n6356.5838\n180,0,0,E\n0.9996\n";

struct DateLineCase {
  const char* id;
  const char* parameter_file;
  MapPoints line;  // latitude, longitude
  // What the filter adds to the longitude the inverse gives each kept point.
  std::vector<double> turns;
  // The longitude the inverse gives the last kept point (to 1e-9 degree):
  // what makes the case.
  double inverse_of_last;
};

const DateLineCase kCases[] = {
    {"Lambert conformal conic: the last point, read at 179.99999999999997, comes back as -180",
     kLambert170W,
     {{50, 179.91}, {50.0001, 179.94}, {50, 179.97}, {50.001, 179.99999999999997}},
     {0, 0, 360},
     -180},
    {"Albers: a line of one degree to 180, whose last point comes back as -180",
     kAlbers170W,
     {{50, 179}, {50.002, 179.3}, {50, 179.6}, {50.001, 180}},
     {0, 0, 360},
     -180},
    {"transverse Mercator: a line read east of 180 comes back west of -180",
     kTransverseMercator180E,
     {{60, 180.1}, {60.001, 180.2}, {60, 180.3}, {60.001, 180.4}, {60, 180.5}},
     {360, 360, 360},
     -179.5},
    {"no wrap: the same line as the round gives it, to the last bit",
     kLambert180E,
     {{50, 179.91}, {50.0001, 179.94}, {50, 179.97}, {50.001, 179.99999999999997}},
     {0, 0, 0},
     179.99999999999997},
};

TEST(MapFilterDateLine, AKeptPointIsWrittenOnTheSideOfTheDateLineItWasReadOn) {
  for (const DateLineCase& row : kCases) {
    const MapPoints round = testing_support::ProjectThinAndReturn(row.parameter_file, row.line, 1000, false);
    ASSERT_EQ(round.size(), row.turns.size()) << row.id << ": " << round.size() << " kept";
    EXPECT_NEAR(round.back()[1], row.inverse_of_last, 1e-9) << row.id;

    platform::MemoryFileSystem files;
    const BaseBytes in = BaseBuilder(true).Line(5, row.line).Build();
    files.Put("IN.NDX", in.index);
    files.Put("IN.LSF", in.points);
    files.PutText("P.PRM", row.parameter_file);
    platform::MemoryConsole console({"IN", "OUT", "P.PRM", "1000", "-1"});
    takvur::MapFilter program;
    ASSERT_EQ(testing_support::RunSession(console, files, program), "") << row.id;
    EXPECT_EQ(console.Output().find("WRITTEN AS READ"), std::string::npos) << row.id << console.Output();

    core::MapDataBase out(files, "OUT", core::MapDataBase::Use::kInput);
    core::LineBuffer<double> line;
    out.ReadLinePoints(out.ReadLineIndex(1), line);
    ASSERT_EQ(line.count, static_cast<std::int32_t>(round.size())) << row.id;
    for (std::int32_t k = 0; k < line.count; ++k) {
      EXPECT_EQ(line.first[k], round[k][0]) << row.id << ", point " << k;
      EXPECT_EQ(line.second[k], round[k][1] + row.turns[k]) << row.id << ", point " << k;
    }
    // The line keeps its width: no stripe across the world.
    const auto [west, east] = std::minmax_element(line.second.begin(), line.second.begin() + line.count);
    const auto [read_west, read_east] = std::minmax_element(
        row.line.begin(), row.line.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    EXPECT_LE(*east - *west, (*read_east)[1] - (*read_west)[1] + 1e-6) << row.id;
  }
}

}  // namespace
