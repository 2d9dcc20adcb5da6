// A line of a million points, read whole and written whole by both programs
// in a few seconds. Its shape is a coastline-like curve (a smooth random walk
// with small jitter), not a zigzag: a zigzag is the quadratic worst case of
// the Douglas-Peucker thinning and would take minutes by design.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/mbf.h"
#include "faults/fault_run.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::Bytes;
using Points = std::vector<std::array<double, 2>>;

constexpr int kPoints = 1000000;

// Steps of about one unit whose heading turns slowly at random, turned back
// towards the middle when the curve strays more than 800 units from it (so
// that the curve stays where single precision resolves far finer than the
// tolerance), plus a jitter of at most 0.05. Values are multiples of 1/1024,
// rounded to single precision for a drawing base, so that they pass through
// MBF unchanged. origin and unit place the curve: drawing units, or degrees.
Points Coastline(bool map, double origin_first, double origin_second, double unit) {
  Points points;
  points.reserve(kPoints);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto random = [&state]() {  // uniform in [0, 1)
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  double heading = 0;
  double x = 0;
  double y = 0;
  for (int i = 0; i < kPoints; ++i) {
    heading += (random() - 0.5) * 0.1;
    if (x * x + y * y > 800.0 * 800.0) {
      const double inward = std::atan2(-y, -x) - heading;
      heading += 0.05 * std::sin(inward);
    }
    x += std::cos(heading);
    y += std::sin(heading);
    double first = origin_first + std::round((x + (random() - 0.5) * 0.1) * 1024) / 1024 * unit;
    double second = origin_second + std::round((y + (random() - 0.5) * 0.1) * 1024) / 1024 * unit;
    if (!map) {
      first = static_cast<float>(first);
      second = static_cast<float>(second);
    }
    points.push_back({first, second});
  }
  return points;
}

// A base of one line holding all the points, from point record 6.
BaseBytes LongLineBase(bool map, double code, const Points& line) {
  const double last = 5 + static_cast<double>(line.size());
  BaseBytes base = BaseBuilder(map).Record(6, last, code).Build();
  const Bytes used = testing_support::MbfSingle(last);  // PointRecordsUsed
  std::copy(used.begin(), used.end(), base.index.begin() + 8);
  faults::AppendPoints(map, line, base.points);
  return base;
}

double Decode(bool map, const std::uint8_t* bytes) {
  return map ? core::MbfDoubleToDouble(bytes) : static_cast<double>(core::MbfSingleToFloat(bytes));
}

Points OutputPoints(bool map, const BaseBytes& output) {
  const std::size_t width = map ? 8 : 4;
  Points points;
  for (std::size_t at = 5 * 2 * width; at + 2 * width <= output.points.size(); at += 2 * width) {
    points.push_back({Decode(map, &output.points[at]), Decode(map, &output.points[at + width])});
  }
  return points;
}

// A run over a million points must end within this, also under the
// sanitizers; a hang or a quadratic pass does not.
const faults::RunLimits kFewSeconds{0, 10};

// Copied unchanged: every byte of the million points comes through.
TEST(LongLine, AMillionPointsOfACopiedCodeAreWrittenWhole) {
  for (bool map : {false, true}) {
    const BaseBytes base =
        LongLineBase(map, 250, Coastline(map, map ? 40 : 0, map ? -75 : 0, map ? 1e-5 : 1));
    testing_support::TempDirectory dir;
    testing_support::PutBase(dir.Path(), "IN", base);
    testing_support::WriteText(dir.Path() / "P.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");
    const faults::FileSnapshot input(dir.Path(), {"IN.NDX", "IN.LSF"});
    const faults::Outcome run =
        faults::RunProgram(map ? TAKVUR_PATH : BORVEN_PATH, dir.Path(),
                           map ? "IN\nOUT\nP.PRM\n1\n-1\n" : "IN\nOUT\n1\n-1\n", kFewSeconds);
    ASSERT_FALSE(run.hung) << "map " << map << ": no end within 10 seconds";
    EXPECT_EQ(run.status, 0) << run.err;
    const BaseBytes output = faults::ReadBase(dir.Path(), "OUT");
    EXPECT_EQ(faults::Difference(output.index, base.index), "") << "index file, map " << map;
    EXPECT_EQ(faults::Difference(output.points, base.points), "") << "point file, map " << map;
    EXPECT_EQ(input.Changed(), "");
  }
}

// Thinned by borven: the kept points are input points in their order, with
// both ends; every dropped point lies within the tolerance of the straight
// line through the kept points on either side of it (what the thinning
// promises; allowance for the single-precision distance), and the curve
// loses most of its points.
TEST(LongLine, AMillionPointDrawingLineIsThinnedWhole) {
  const Points line = Coastline(false, 0, 0, 1);
  const BaseBytes base = LongLineBase(false, 5, line);
  testing_support::TempDirectory dir;
  testing_support::PutBase(dir.Path(), "IN", base);
  const faults::FileSnapshot input(dir.Path(), {"IN.NDX", "IN.LSF"});
  const double tolerance = 0.5;
  const faults::Outcome run = faults::RunProgram(BORVEN_PATH, dir.Path(), "IN\nOUT\n0.5\n-1\n", kFewSeconds);
  ASSERT_FALSE(run.hung) << "no end within 10 seconds";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(input.Changed(), "");

  const Points kept = OutputPoints(false, faults::ReadBase(dir.Path(), "OUT"));
  ASSERT_GE(kept.size(), 2u);
  EXPECT_LT(kept.size(), line.size() / 4);
  EXPECT_EQ(kept.front(), line.front());
  EXPECT_EQ(kept.back(), line.back());
  std::size_t next = 0;  // index in line of the next kept point to find
  std::size_t worst_index = 0;
  double worst = 0;
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    ASSERT_LT(next, line.size());
    ASSERT_EQ(line[next], kept[k]) << "kept point " << k << " is not the next input point";
    std::size_t end = next + 1;
    while (end < line.size() && line[end] != kept[k + 1]) ++end;
    ASSERT_LT(end, line.size()) << "kept point " << k + 1 << " not found in order";
    const double xa = kept[k][0], ya = kept[k][1], xb = kept[k + 1][0], yb = kept[k + 1][1];
    const double length = std::hypot(xb - xa, yb - ya);
    for (std::size_t i = next + 1; i < end; ++i) {
      const double distance =
          length == 0 ? std::hypot(line[i][0] - xa, line[i][1] - ya)
                      : std::fabs((yb - ya) * (line[i][0] - xa) - (xb - xa) * (line[i][1] - ya)) / length;
      if (distance > worst) {
        worst = distance;
        worst_index = i;
      }
    }
    next = end;
  }
  EXPECT_EQ(next, line.size() - 1);
  EXPECT_LT(worst, tolerance + 0.05) << "dropped point " << worst_index;
}

// Thinned by takvur in transverse Mercator (kilometre axes, a tolerance of 5
// metres): the line loses most of its points and keeps its two ends.
TEST(LongLine, AMillionPointMapLineIsThinnedWhole) {
  const Points line = Coastline(true, 40, -75, 1e-5);  // steps of about a metre
  const BaseBytes base = LongLineBase(true, 5, line);
  testing_support::TempDirectory dir;
  testing_support::PutBase(dir.Path(), "IN", base);
  testing_support::WriteText(dir.Path() / "P.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");
  const faults::FileSnapshot input(dir.Path(), {"IN.NDX", "IN.LSF", "P.PRM"});
  const faults::Outcome run =
      faults::RunProgram(TAKVUR_PATH, dir.Path(), "IN\nOUT\nP.PRM\n5\n-1\n", kFewSeconds);
  ASSERT_FALSE(run.hung) << "no end within 10 seconds";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(input.Changed(), "");

  const Points kept = OutputPoints(true, faults::ReadBase(dir.Path(), "OUT"));
  ASSERT_GE(kept.size(), 2u);
  EXPECT_LT(kept.size(), line.size() / 4);
  EXPECT_NEAR(kept.front()[0], line.front()[0], 1e-9);
  EXPECT_NEAR(kept.front()[1], line.front()[1], 1e-9);
  EXPECT_NEAR(kept.back()[0], line.back()[0], 1e-9);
  EXPECT_NEAR(kept.back()[1], line.back()[1], 1e-9);
  // Each kept position is an input position gone forward and back through
  // the projection: equal to it within a billionth of a degree, in order.
  std::size_t next = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    while (next < line.size() &&
           !(std::fabs(line[next][0] - kept[k][0]) < 1e-9 && std::fabs(line[next][1] - kept[k][1]) < 1e-9)) {
      ++next;
    }
    ASSERT_LT(next, line.size()) << "kept point " << k << " is no input point after the one before it";
    ++next;
  }
}

// A range that runs past record 2^24, the last record number a single holds,
// in a point file that long (sparse: only its first and its last records are
// written): the line is read up to record 2^24 and the screen says why.
TEST(LongLine, ARangePastTheLimitOfRecordNumbersIsCutThere) {
  constexpr double kLimit = 16777216;
  const Points near_the_limit = {
      {41, -74}, {41.5, -74.25}, {42, -74.5}, {42.5, -74.75}};  // records 2^24 - 3 ... 2^24
  for (bool map : {false, true}) {
    testing_support::TempDirectory dir;
    const BaseBuilder in = BaseBuilder(map).Record(kLimit - 3, kLimit + 20, 250, 1, 2);
    BaseBytes base = in.Build();
    const std::size_t record_length = map ? 16 : 8;
    testing_support::PutBase(dir.Path(), "IN", base);
    const fs::path points = dir.Path() / "IN.LSF";
    fs::resize_file(points, (static_cast<std::uintmax_t>(kLimit) + 10) * record_length);
    Bytes tail;
    faults::AppendPoints(map, near_the_limit, tail);
    std::fstream file(points, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>((kLimit - 4) * record_length));
    file.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    file.close();
    testing_support::WriteText(dir.Path() / "P.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");

    const faults::Outcome run =
        faults::RunProgram(map ? TAKVUR_PATH : BORVEN_PATH, dir.Path(),
                           map ? "IN\nOUT\nP.PRM\n1\n-1\n" : "IN\nOUT\n1\n-1\n", kFewSeconds);
    ASSERT_FALSE(run.hung) << "map " << map;
    EXPECT_EQ(run.status, 3) << "a damaged input base\n" << run.err;
    EXPECT_NE(
        run.out.find("LINE 1 CUT AFTER POINT RECORD 16777216: ITS RANGE RUNS PAST 16777216, THE LIMIT OF "
                     "RECORD NUMBERS\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n 1 LINES CUT, 0 LINES NOT READ: THEIR RANGES RUN PAST THE LAST POINT RECORD\n"),
              std::string::npos)
        << run.out;
    const BaseBytes want = BaseBuilder(map).Line(250, near_the_limit, 1, 2).HeaderTail(1, 2).Build();
    const BaseBytes output = faults::ReadBase(dir.Path(), "OUT");
    EXPECT_EQ(faults::Difference(output.index, want.index), "") << "index file, map " << map;
    EXPECT_EQ(faults::Difference(output.points, want.points), "") << "point file, map " << map;
  }
}

}  // namespace
