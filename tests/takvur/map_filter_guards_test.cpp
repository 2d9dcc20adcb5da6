// The map filter writes a line as it was read when a projection step that
// reports no failure still leaves a coordinate that is no finite number:
// thinning such points, or writing them (MBF holds no infinity), would spoil
// the line or stop the run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_console.h"
#include "platform/memory_files.h"
#include "support/filter_session.h"
#include "support/test_bases.h"
#include "takvur/map_filter.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;

struct GuardCase {
  const char* id;
  const char* parameter_file;
  std::vector<std::array<double, 2>> points;  // latitude, longitude
};

const GuardCase kGuardCases[] = {
    // Mercator on axes near 1e306: 45 N on the central meridian projects to
    // a northing that overflows when scaled by 1000; transformed back it
    // would land on the pole, a finite position.
    {"a plane coordinate that overflows when scaled by 1000",
     "4\n6.378137e306, 6.356752314e306\n75,0,0,W\n",
     {{0, -75}, {45, -75}, {10, -75}}},
    // Transverse Mercator on axes near 1e303: 87 S, 90 degrees from the
    // central meridian, projects to a finite point, but the inverse gives it
    // back with an infinite latitude.
    {"a latitude that the inverse leaves infinite",
     "1\n6.3782064e303\n6.3565838e303\n75,0,0,W\n0.9996\n",
     {{0, -75}, {-87, -165}}},
};

TEST(MapFilterGuards, ALineWithCoordinatesThatAreNoFiniteNumberIsWrittenAsRead) {
  for (const GuardCase& row : kGuardCases) {
    platform::MemoryFileSystem files;
    const BaseBytes in = BaseBuilder(true).Line(5, row.points, 1, 2).Build();
    files.Put("IN.NDX", in.index);
    files.Put("IN.LSF", in.points);
    files.PutText("HUGE.PRM", row.parameter_file);
    platform::MemoryConsole console({"IN", "OUT", "HUGE.PRM", "1", "-1"});
    takvur::MapFilter program;
    EXPECT_EQ(testing_support::RunSession(console, files, program), "") << row.id;
    const BaseBytes expected = BaseBuilder(true).Line(5, row.points, 1, 2).HeaderTail(1, 2).Build();
    EXPECT_EQ(files.Get("OUT.NDX"), expected.index) << row.id;
    EXPECT_EQ(files.Get("OUT.LSF"), expected.points) << row.id;
  }
}

}  // namespace
