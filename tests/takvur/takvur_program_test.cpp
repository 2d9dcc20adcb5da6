// Whole runs of the built takvur with piped answers on small map bases and
// parameter files made here: pieces and copied lines, the parameter file's
// failures and failed projections (the thinning in each projection's plane
// is in projections_test.cpp). Expected points come from the projection module
// and the thinning called directly, and from plane distances worked out by
// hand, never from the program's own output.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/map_filter_round.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::GetBase;
using testing_support::PutBase;
using testing_support::TempDirectory;
using testing_support::WriteText;
using testing_support::ProjectThinAndReturn;
using Points = testing_support::MapPoints;

// Transverse Mercator on the Clarke 1866 ellipsoid in kilometres, central
// meridian 75 W: plane distances times 1000 are metres.
const std::string kTransverseMercatorKm = "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n";

testing_support::ProgramResult RunTakvur(const TempDirectory& dir, const std::string& answers) {
  return testing_support::RunPiped(TAKVUR_PATH, dir.Path(), answers);
}

TEST(TakvurProgram, PiecesAndCopiedCodes) {
  TempDirectory dir;
  WriteText(dir.Path() / "TM.PRM", kTransverseMercatorKm);
  const Points ring = {{40.0, -75.0}, {40.0, -74.9}, {40.1, -74.9}, {40.0000001, -75.0000001}, {40.0, -75.0},
                       {41.0, -75.0}};
  const Points copied = {{40.123456789, -75.987654321}, {-12.5, 170.25}};
  const BaseBytes in = BaseBuilder(true).Line(450, ring, 3, 4).Line(250, copied, 5, 6).Build();
  PutBase(dir.Path(), "IN", in);
  const auto result = RunTakvur(dir, "IN\nOUT\nTM.PRM\n50\n-1\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const Points want = ProjectThinAndReturn(kTransverseMercatorKm, ring, 50, true);
  EXPECT_EQ(want.size(), 5u) << "the near-repeat inside the ring dropped, the point after it kept";
  const BaseBytes expected = BaseBuilder(true).Line(450, want, 3, 4).Line(250, copied, 5, 6).HeaderTail(5, 6).Build();
  EXPECT_EQ(GetBase(dir.Path(), "OUT").index, expected.index);
  EXPECT_EQ(GetBase(dir.Path(), "OUT").points, expected.points);
  // The copied line is byte for byte the input's (its values have no low
  // fraction bits for the conversion to round away).
  const BaseBytes out = GetBase(dir.Path(), "OUT");
  EXPECT_TRUE(std::equal(in.points.end() - 32, in.points.end(), out.points.end() - 32));
}

struct FailedLineCase {
  const char* id;
  std::string parameter_file;
  Points line;
  std::string message;
};

TEST(TakvurProgram, ALineWithAFailedProjectionIsWrittenAsRead) {
  const FailedLineCase cases[] = {
      // On the sphere a point on the equator 90 degrees from the central
      // meridian projects into infinity.
      {"point projects into infinity", "1\n6370\n6370\n0,0,0,E\n1\n", {{0, 10}, {0, 90}, {0, 20}, {0, 30}},
       "POINT PROJECTS INTO INFINITY\n"},
  };
  for (const FailedLineCase& row : cases) {
    TempDirectory dir;
    WriteText(dir.Path() / "P.PRM", row.parameter_file);
    const BaseBytes in = BaseBuilder(true).Line(5, row.line, 1, 2).Build();
    PutBase(dir.Path(), "IN", in);
    const auto result = RunTakvur(dir, "IN\nOUT\nP.PRM\n100000\n-1\n");
    ASSERT_EQ(result.status, 0) << row.id << ": " << result.err;
    EXPECT_NE(result.out.find(row.message), std::string::npos) << row.id << ": " << result.out;
    const BaseBytes expected = BaseBuilder(true).Line(5, row.line, 1, 2).HeaderTail(1, 2).Build();
    EXPECT_EQ(GetBase(dir.Path(), "OUT").points, expected.points) << row.id;
    EXPECT_EQ(GetBase(dir.Path(), "OUT").index, expected.index) << row.id;
  }
}

TEST(TakvurProgram, AParameterFileWithAWordOrEndingEarlyStopsTheRun) {
  const std::pair<std::string, std::string> cases[] = {
      {"1\n6378.2064\nSIX\n", "Not a number in P.PRM: \"SIX\" (semi-minor axis)"},
      {"1\n6378.2064\n6356.5838\n75,0,0\n", "Input past end of file: P.PRM (hemisphere letter of the central meridian)"},
  };
  for (const auto& [file, message] : cases) {
    TempDirectory dir;
    WriteText(dir.Path() / "P.PRM", file);
    PutBase(dir.Path(), "IN", BaseBuilder(true).Line(5, {{1, 1}}).Build());
    const auto result = RunTakvur(dir, "IN\nOUT\nP.PRM\n1\n-1\n");
    EXPECT_EQ(result.status, 1) << message;
    EXPECT_EQ(result.err, message + "\nTHE OUTPUT DATA BASE WAS NOT CHANGED\n");
  }
}

}  // namespace
