// The built takvur on lines by the date line, its output read by the built
// linebase compare: the kept points come back from the projection's inverse
// on the other side of the date line (180.3 E as -179.7) and are written on
// the side they were read on; compare takes them as the points they were read
// as, as takvur does.

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/line_data_base.h"
#include "platform/memory_files.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::GetBase;
using testing_support::PutBase;
using testing_support::RunPiped;
using testing_support::TempDirectory;
using testing_support::WriteText;
using Points = std::vector<std::array<double, 2>>;  // (latitude, longitude)

// Transverse Mercator on the Clarke 1866 ellipsoid in kilometres, central
// meridian 180 E: the inverse gives longitudes in [-180, 180].
const std::string kDateLineMeridian = "1\n6378.2064\n6356.5838\n180,0,0,E\n0.9996\n";

// Five points from west to east at latitude, a little off a parallel (about
// 110 m at most), so that a tolerance of 1000 m drops some.
Points Along(double latitude, double west, double east) {
  Points points;
  for (int i = 0; i < 5; ++i) points.push_back({latitude + 0.001 * (i % 2), west + (east - west) * i / 4});
  return points;
}

// The longitudes of the points of line number of the map base.
std::vector<double> Longitudes(const testing_support::BaseBytes& base, float number) {
  platform::MemoryFileSystem files;
  files.Put("B.NDX", base.index);
  files.Put("B.LSF", base.points);
  core::MapDataBase read(files, "B", core::MapDataBase::Use::kInput);
  core::LineBuffer<double> line;
  read.ReadLinePoints(read.ReadLineIndex(number), line);
  return std::vector<double>(line.second.begin(), line.second.begin() + line.count);
}

TEST(TakvurAndCompare, KeptPointsAcrossTheDateLineAreAmongTheirLinesPoints) {
  TempDirectory dir;
  WriteText(dir.Path() / "P.PRM", kDateLineMeridian);
  const BaseBuilder in = BaseBuilder(true)
                             .Line(5, Along(60, 180.1, 180.5))     // east of the date line, past 180
                             .Line(5, Along(62, 179.5, 179.9))     // west of it
                             .Line(5, Along(64, 179.8, 180.2))     // across it
                             .Line(5, Along(66, -180.2, -179.8));  // across it, west of -180
  PutBase(dir.Path(), "IN", in.Build());

  const auto thinned = RunPiped(TAKVUR_PATH, dir.Path(), "IN\nOUT\nP.PRM\n1000\n-1\n");
  ASSERT_EQ(thinned.status, 0) << thinned.err;
  EXPECT_EQ(thinned.out.find("WRITTEN AS READ"), std::string::npos) << thinned.out;
  EXPECT_NE(thinned.out.find(" 20 POINTS READ, 12 POINTS WRITTEN"), std::string::npos) << thinned.out;
  // The inverse gives the kept points of the first line west of the date
  // line; they are written where they were read, east of 180.
  for (const double longitude : Longitudes(GetBase(dir.Path(), "OUT"), 1)) {
    EXPECT_GT(longitude, 180.0) << "line 1";
    EXPECT_LE(longitude, 180.5 + 1e-6) << "line 1";
  }

  const auto compared = RunPiped(LINEBASE_PATH, dir.Path(), "", {"compare", "IN", "OUT"});
  ASSERT_EQ(compared.status, 0) << compared.err;
  EXPECT_NE(compared.out.find("\nlines of AFTER whose points are not among those of their line of BEFORE, "
                              "in order: none\n"),
            std::string::npos)
      << compared.out;
}

// The lines takvur names as written as read are those compare tells as
// unthinned: lines from 2 to 40 degrees off the central meridian of a
// transverse Mercator, the far ones written as read.
TEST(TakvurAndCompare, TheLinesWrittenAsReadAreThoseCompareTellsUnthinned) {
  TempDirectory dir;
  WriteText(dir.Path() / "P.PRM", "1\n6378.2064\n6356.5838\n0,0,0,E\n0.9996\n");
  BaseBuilder in(true);
  for (const double off : {2.0, 35.0, 4.0, 40.0, 30.0, 1.0, 45.0}) in.Line(5, Along(50, off, off + 0.5));
  PutBase(dir.Path(), "IN", in.Build());
  const auto thinned =
      RunPiped(TAKVUR_PATH, dir.Path(), "", {"-i", "IN", "-o", "OUT", "-p", "P.PRM", "-t", "1"});
  ASSERT_EQ(thinned.status, 4) << thinned.err;
  const std::string named = " LINES WRITTEN AS READ, UNTHINNED: ";
  const std::size_t at = thinned.err.find(named);
  ASSERT_NE(at, std::string::npos) << thinned.err;
  const std::size_t start = thinned.err.rfind('\n', at) + 1;
  const int count = std::stoi(thinned.err.substr(start, at - start));
  std::vector<int> lines;
  std::istringstream list(
      thinned.err.substr(at + named.size(), thinned.err.find('\n', at) - at - named.size()));
  for (std::string number; std::getline(list, number, ',') && number != " ...";)
    lines.push_back(std::stoi(number));
  EXPECT_GE(count, 3);
  EXPECT_LT(count, 7);

  const auto compared = RunPiped(LINEBASE_PATH, dir.Path(), "", {"compare", "IN", "OUT", "--json"});
  ASSERT_EQ(compared.status, 0) << compared.err;
  const nlohmann::json report = nlohmann::json::parse(compared.out);
  EXPECT_EQ(report["unthinned"]["count"], count);
  EXPECT_EQ(report["unthinned"]["first"].get<std::vector<int>>(), lines);
}

}  // namespace
