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

#include "core/line_data_base.h"
#include "platform/memory_files.h"
#include "support/map_filter_round.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::GetBase;
using testing_support::ProjectThinAndReturn;
using testing_support::PutBase;
using testing_support::TempDirectory;
using testing_support::WriteText;
using Points = testing_support::MapPoints;

// Transverse Mercator on the Clarke 1866 ellipsoid in kilometres, central
// meridian 75 W: plane distances times 1000 are metres.
const std::string kTransverseMercatorKm = "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n";
// The exit status of a run that wrote lines as read, its answers piped in.
constexpr int kWarnings = 4;

testing_support::ProgramResult RunTakvur(const TempDirectory& dir, const std::string& answers) {
  return testing_support::RunPiped(TAKVUR_PATH, dir.Path(), answers);
}

TEST(TakvurProgram, PiecesAndCopiedCodes) {
  TempDirectory dir;
  WriteText(dir.Path() / "TM.PRM", kTransverseMercatorKm);
  const Points ring = {{40.0, -75.0}, {40.0, -74.9}, {40.1, -74.9}, {40.0000001, -75.0000001},
                       {40.0, -75.0}, {41.0, -75.0}};
  const Points copied = {{40.123456789, -75.987654321}, {-12.5, 170.25}};
  const BaseBytes in = BaseBuilder(true).Line(450, ring, 3, 4).Line(250, copied, 5, 6).Build();
  PutBase(dir.Path(), "IN", in);
  const auto result = RunTakvur(dir, "IN\nOUT\nTM.PRM\n50\n-1\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const Points want = ProjectThinAndReturn(kTransverseMercatorKm, ring, 50, true);
  EXPECT_EQ(want.size(), 5u) << "the near-repeat inside the ring dropped, the point after it kept";
  const BaseBytes expected =
      BaseBuilder(true).Line(450, want, 3, 4).Line(250, copied, 5, 6).HeaderTail(5, 6).Build();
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
      {"point projects into infinity",
       "1\n6370\n6370\n0,0,0,E\n1\n",
       {{0, 10}, {0, 90}, {0, 20}, {0, 30}},
       "POINT PROJECTS INTO INFINITY\n"},
      {"a pole in Mercator",
       "4\n6370\n6370\n0,0,0,E\n",
       {{80, 10}, {85, 11}, {90, 12}, {80, 13}},
       "TRANSFORMATION CANNOT BE COMPUTED AT THE POLES\n"},
  };
  for (const FailedLineCase& row : cases) {
    TempDirectory dir;
    WriteText(dir.Path() / "P.PRM", row.parameter_file);
    const BaseBytes in = BaseBuilder(true).Line(5, row.line, 1, 2).Build();
    PutBase(dir.Path(), "IN", in);
    const auto result = RunTakvur(dir, "IN\nOUT\nP.PRM\n100000\n-1\n");
    ASSERT_EQ(result.status, kWarnings) << row.id << ": " << result.err;
    EXPECT_NE(result.out.find(row.message), std::string::npos) << row.id << ": " << result.out;
    EXPECT_NE(result.out.find("\n 1 LINES WRITTEN AS READ, UNTHINNED: 1\n"), std::string::npos)
        << row.id << ": " << result.out;
    const BaseBytes expected = BaseBuilder(true).Line(5, row.line, 1, 2).HeaderTail(1, 2).Build();
    EXPECT_EQ(GetBase(dir.Path(), "OUT").points, expected.points) << row.id;
    EXPECT_EQ(GetBase(dir.Path(), "OUT").index, expected.index) << row.id;
  }
}

// The points of a line as written, line by line.
std::vector<Points> LinesOf(const BaseBytes& base) {
  platform::MemoryFileSystem files;
  files.Put("B.NDX", base.index);
  files.Put("B.LSF", base.points);
  core::MapDataBase read(files, "B", core::MapDataBase::Use::kInput);
  std::vector<Points> lines;
  const float count = read.ReadBaseHeaders().LineCount;
  for (float i = 1; i <= count; ++i) {
    core::LineBuffer<double> line;
    read.ReadLinePoints(read.ReadLineIndex(i), line);
    Points points;
    for (std::int32_t k = 0; k < line.count; ++k) points.push_back({line.first[k], line.second[k]});
    lines.push_back(points);
  }
  return lines;
}

// Transverse Mercator holds near its central meridian; its series lose the
// position farther away. Lines 0 to 40 degrees east of the central meridian,
// a ring at 35 degrees, and the first line of a world coastline: those near
// the meridian are thinned as the projection and the thinning give them,
// those far off are written as read, and no written point lies more than
// 1e-6 degree from the point it was read as.
TEST(TakvurProgram, LinesWhereTheProjectionDoesNotHoldAreWrittenAsRead) {
  TempDirectory dir;
  const std::string tm = "1\n6378.2064\n6356.5838\n0,0,0,E\n0.9996\n";
  WriteText(dir.Path() / "P.PRM", tm);
  struct Line {
    double code;
    Points points;
    double degrees_off;  // from the central meridian
  };
  std::vector<Line> lines;
  for (const double off : {0.5, 2.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 35.0, 40.0}) {
    Points points;
    for (int i = 0; i < 60; ++i) points.push_back({30 + i * 0.5, off + 0.02 * std::sin(i * 1.7)});
    lines.push_back({5, points, off});
  }
  Points ring;
  for (int i = 0; i < 40; ++i) ring.push_back({45 + std::sin(i * 0.157), 35 + std::cos(i * 0.157)});
  ring.push_back(ring.front());
  lines.push_back({450, ring, 35});
  lines.push_back({5, {{80.1496, 52.9899}, {80.2, 53.5}, {80.1, 54.1}, {79.9, 54.0}}, 52.9899});
  BaseBuilder builder(true);
  for (const Line& line : lines) builder.Line(line.code, line.points);
  PutBase(dir.Path(), "IN", builder.Build());

  const auto result = RunTakvur(dir, "IN\nOUT\nP.PRM\n100\n-1\n");
  ASSERT_EQ(result.status, kWarnings) << result.err;
  const std::vector<Points> written = LinesOf(GetBase(dir.Path(), "OUT"));
  ASSERT_EQ(written.size(), lines.size());
  // Read back through MBF, as the filter reads them.
  const std::vector<Points> read = LinesOf(builder.Build());
  int as_read = 0;
  std::string named;  // the first five written as read
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Points thinned = ProjectThinAndReturn(tm, read[i], 100, lines[i].code == 450);
    const bool was_read = written[i] == read[i];
    as_read += was_read;
    if (was_read && as_read <= 5) named += (named.empty() ? "" : ", ") + std::to_string(i + 1);
    EXPECT_TRUE(was_read || written[i] == thinned) << "line " << i + 1;
    if (lines[i].degrees_off <= 5) {
      EXPECT_EQ(written[i], thinned) << "line " << i + 1 << ": thinned";
    }
    if (lines[i].degrees_off >= 30) {
      EXPECT_TRUE(was_read) << "line " << i + 1 << ": written as read";
      EXPECT_NE(thinned, read[i]) << "line " << i + 1 << ": the round trip would have changed it";
    }
    // Each written point lies by one it was read as, in order.
    std::size_t from = 0;
    for (const auto& point : written[i]) {
      while (from < read[i].size() && !(std::fabs(point[0] - read[i][from][0]) <= 1e-6 &&
                                        std::fabs(point[1] - read[i][from][1]) <= 1e-6)) {
        ++from;
      }
      EXPECT_LT(from, read[i].size()) << "line " << i + 1 << ": a point far from every point read";
      ++from;
    }
  }
  EXPECT_NE(result.out.find("\n " + std::to_string(as_read) +
                            " LINES WRITTEN AS READ: THE PROJECTION DOES NOT HOLD THERE\n"),
            std::string::npos)
      << result.out;
  // The finish names the first of them.
  ASSERT_GT(as_read, 5);
  EXPECT_NE(result.out.find("\n " + std::to_string(as_read) + " LINES WRITTEN AS READ, UNTHINNED: " + named +
                            ", ...\n"),
            std::string::npos)
      << result.out;
}

// Before the pass: the lines whose first or last point does not come back
// from transverse Mercator at 0 E, the box of their ends, the projection's
// centre. A line near the meridian, a copied line and a line of a code not
// selected are not among them.
TEST(TakvurProgram, SaysBeforeThePassWhichLinesTheProjectionDoesNotHoldFor) {
  TempDirectory dir;
  WriteText(dir.Path() / "P.PRM", "1\n6378.2064\n6356.5838\n0,0,0,E\n0.9996\n");
  const Points far_east = {{30, 40}, {30.5, 40.01}, {31, 40}, {31.5, 40.01}, {32, 40.02}};
  const Points far_west = {{-20.25, -45}, {-20, -45.5}, {-19.75, -45}};
  const Points near = {{30, 0.5}, {30.5, 0.51}, {31, 0.5}};
  PutBase(dir.Path(), "IN",
          BaseBuilder(true)
              .Line(5, near)
              .Line(5, far_east)
              .Line(250, far_east)
              .Line(450, far_west)
              .Line(7, far_east)
              .Build());
  struct Row {
    std::string codes;  // the answers at the code prompt
    std::string warning;
  };
  const Row rows[] = {
      {"-1\n",
       " 3 LINES WILL BE WRITTEN AS READ: THE PROJECTION DOES NOT HOLD AT THEIR ENDS\n"
       "THEIR ENDS: 20.25 S TO 32 N, 45 W TO 40.02 E\n"
       "TRANSVERSE MERCATOR: CENTRAL MERIDIAN 0 E\n"},
      {"5\n0\n",
       " 1 LINES WILL BE WRITTEN AS READ: THE PROJECTION DOES NOT HOLD AT THEIR ENDS\n"
       "THEIR ENDS: 30 N TO 32 N, 40 E TO 40.02 E\n"
       "TRANSVERSE MERCATOR: CENTRAL MERIDIAN 0 E\n"},
      {"250\n0\n", ""},
  };
  for (const Row& row : rows) {
    const auto result = RunTakvur(dir, "IN\nOUT\nP.PRM\n100\n" + row.codes);
    const std::string prompt = "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ";
    const std::size_t pass = result.out.find(prompt + row.codes.substr(0, row.codes.find('\n')) + "\n");
    ASSERT_NE(pass, std::string::npos) << row.codes << result.out;
    const std::size_t after = pass + prompt.size() + row.codes.find('\n') + 1;
    if (row.warning.empty()) {
      EXPECT_EQ(result.status, 0) << row.codes << result.out;
      EXPECT_EQ(result.out.find("WILL BE WRITTEN AS READ"), std::string::npos) << row.codes << result.out;
      continue;
    }
    EXPECT_EQ(result.status, kWarnings) << row.codes << result.out;
    EXPECT_EQ(result.out.substr(after, row.warning.size()), row.warning) << row.codes << result.out;
  }
}

// After the parameter file: the projection, the unit of its axes and what
// the tolerance is then measured in.
TEST(TakvurProgram, TellsTheProjectionAndTheUnitOfTheTolerance) {
  const std::pair<std::string, std::string> rows[] = {
      {kTransverseMercatorKm, "TRANSVERSE MERCATOR, AXES IN KILOMETRES: THE TOLERANCE IS IN METRES"},
      {"2\n6378206.4, 6356583.8\n29,30,0,N\n45,30,0,N\n96,0,0,W\n",
       "ALBERS EQUAL-AREA CONIC, AXES IN METRES: THE TOLERANCE IS IN MILLIMETRES"},
      {"3\n6378.137, 6356.752314\n33,0,0,N\n45,0,0,N\n96,0,0,W\n",
       "LAMBERT CONFORMAL CONIC, AXES IN KILOMETRES: THE TOLERANCE IS IN METRES"},
      {"4\n1, 1\n0,0,0,E\n", "MERCATOR, AXES OF 1: THE TOLERANCE IS IN THOUSANDTHS OF THEIR UNIT"},
      {"5\n6378.2064, 6356.5838\n100,0,0,W\n", "POLYCONIC, AXES IN KILOMETRES: THE TOLERANCE IS IN METRES"},
      {"6, 6378137, 6356752.314\n75, 0, 0, W\n0.9996\n",
       "TRANSVERSE MERCATOR, AXES IN METRES: THE TOLERANCE IS IN MILLIMETRES"},
      {"7\n6378.2064\n6356.5838\n1\n42,0,0,N\n0,0,0,E\n40,0,0,N\n75,0,0,W\n44,0,0,N\n68,0,0,W\n",
       "OBLIQUE MERCATOR, AXES IN KILOMETRES: THE TOLERANCE IS IN METRES"},
      {"8\n6378.137, 6356.752314\n20,0,0,N\n60,0,0,N\n90,0,0,E\n",
       "EQUIDISTANT CONIC, AXES IN KILOMETRES: THE TOLERANCE IS IN METRES"},
  };
  for (const auto& [file, echo] : rows) {
    TempDirectory dir;
    WriteText(dir.Path() / "P.PRM", file);
    PutBase(dir.Path(), "IN", BaseBuilder(true).Line(250, {{1, 1}}).Build());
    const auto result = RunTakvur(dir, "IN\nOUT\nP.PRM\n1\n-1\n");
    EXPECT_EQ(result.status, 0) << echo << result.err;
    EXPECT_NE(
        result.out.find("ENTER FILENAME OF PROJECTION PARAMETERS: P.PRM\n" + echo + "\nENTER TOLERANCE: 1\n"),
        std::string::npos)
        << result.out;
  }
}

TEST(TakvurProgram, AParameterFileWithAWordOrEndingEarlyStopsTheRun) {
  const std::pair<std::string, std::string> cases[] = {
      {"1\n6378.2064\nSIX\n", "Not a number in P.PRM: \"SIX\" (semi-minor axis)"},
      {"1\n6378.2064\n6356.5838\n75,0,0\n",
       "Input past end of file: P.PRM (hemisphere letter of the central meridian)"},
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
