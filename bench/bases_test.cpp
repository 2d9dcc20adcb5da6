// The real-shaped benchmark bases, at a small scale: the line lengths, the
// long lines at their places, rings, shared nodes and codes as planned, the
// same lines for the same start value, and the written bases as counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bases.h"
#include "core/line_data_base.h"
#include "core/line_kind.h"
#include "platform/posix_files.h"

namespace {

// Fixed, so the shares checked below come out the same on each run; another value gives other
// lines and could bring a share close to its margin.
constexpr std::uint64_t kStart = 20260601;

// Drains the source before reading SharedNodes, whose count is final only then. Each line is
// copied out because Next clears and refills the same PlaneLine.
std::vector<bench::PlaneLine> AllLines(const bench::RealShape& shape, std::int64_t* shared_nodes = nullptr) {
  bench::RealShapedSource source(shape, kStart);
  std::vector<bench::PlaneLine> lines;
  bench::PlaneLine line;
  while (source.Next(line)) lines.push_back(line);
  if (shared_nodes != nullptr) *shared_nodes = source.SharedNodes();
  return lines;
}

// The sizes of the pieces of a line, and whether each closes on its first
// point, as the thinning cuts them.
struct Pieces {
  std::vector<std::int32_t> sizes;
  bool all_closed = true;
};

// PieceEnd gives the index of a piece's last point, not one past it: rings of 6 and 5 points end
// at 5 and 10, and the second starts at 6. A piece of one point counts as open; an empty line
// gives no pieces and leaves all_closed true.
Pieces PiecesOf(const bench::PlaneLine& line) {
  Pieces pieces;
  const auto count = static_cast<std::int32_t>(line.x.size());
  for (std::int32_t start = 0; start < count;) {
    const std::int32_t end = core::PieceEnd(line.x.data(), line.y.data(), start, count);
    pieces.sizes.push_back(end - start + 1);
    pieces.all_closed &= end > start &&
                         line.x[static_cast<std::size_t>(end)] == line.x[static_cast<std::size_t>(start)] &&
                         line.y[static_cast<std::size_t>(end)] == line.y[static_cast<std::size_t>(start)];
    start = end + 1;
  }
  return pieces;
}

TEST(RealShapedBases, LineLengthsAreHeavyTailedWithTheLongLinesAsPlanned) {
  // At a twentieth of the size there are 2069 lines. Ordinary ones have at most 3000 points and
  // the planned ones 7500 to 60000, so length tells them apart.
  const bench::RealShape shape = bench::RealShape{}.Scaled(20);
  std::int64_t shared_nodes = 0;
  const std::vector<bench::PlaneLine> lines = AllLines(shape, &shared_nodes);
  ASSERT_EQ(static_cast<std::int64_t>(lines.size()), shape.lines);

  std::vector<std::int32_t> lengths;
  std::int64_t under_100 = 0, under_1000 = 0, copied = 0, closed_whole = 0, joined = 0;
  std::vector<std::int32_t> long_whole;  // lines longer than any ordinary line
  const bench::PlaneLine* piece_line = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bench::PlaneLine& line = lines[i];
    const auto n = static_cast<std::int32_t>(line.x.size());
    // Also guards the front and back calls below, which need a non-empty line.
    ASSERT_GE(n, 2) << "line " << i + 1;
    under_100 += n < 100;
    under_1000 += n < 1000;
    const core::LineKind kind = core::KindOfCode(line.code);
    copied += kind == core::LineKind::kCopied;
    const bool closed = line.x.front() == line.x.back() && line.y.front() == line.y.back();
    if (kind == core::LineKind::kWholeLine && closed) ++closed_whole;
    if (kind == core::LineKind::kPieces) {
      EXPECT_TRUE(PiecesOf(line).all_closed) << "line " << i + 1 << ": a ring of a piece line is open";
      if (n == shape.piece_line) piece_line = &line;
    }
    if (n > shape.longest_ordinary && kind == core::LineKind::kWholeLine) long_whole.push_back(n);
    // Recounts the joins from the coordinates alone, independently of the source's counter. Exact
    // equality works because the source reuses the stored end point unchanged.
    if (i > 0 && line.x.front() == lines[i - 1].x.back() && line.y.front() == lines[i - 1].y.back()) ++joined;
  }
  const double count = static_cast<double>(lines.size());
  // One standard deviation over 2069 lines is about 0.011 for this share and 0.003 for the next,
  // so the margins are close to three of them.
  EXPECT_NEAR(static_cast<double>(under_100) / count, 0.50, 0.03);
  EXPECT_NEAR(static_cast<double>(under_1000) / count, 0.98, 0.01);
  EXPECT_GT(copied, 0);
  EXPECT_GT(closed_whole, 0);
  // About 84 % of the lines are open, and 0.84 * 0.84 * 0.35 makes about a quarter of all lines
  // joined, so a tenth leaves ample room.
  EXPECT_GT(shared_nodes, count / 10);
  EXPECT_EQ(joined, shared_nodes) << "every shared node is the first point of a line on the end of the last";

  // The longest line and the large ones are whole-line lines of exactly the
  // planned points.
  std::vector<std::int32_t> planned = shape.large;
  planned.push_back(shape.longest);
  // The source gives the long lines in the order of their places, not of shape.large, so both
  // lists are sorted before comparing.
  std::sort(planned.begin(), planned.end());
  std::sort(long_whole.begin(), long_whole.end());
  EXPECT_EQ(long_whole, planned);

  // The piece line: many rings, of very different sizes.
  ASSERT_NE(piece_line, nullptr);
  EXPECT_TRUE(core::KindOfCode(piece_line->code) == core::LineKind::kPieces);
  const Pieces rings = PiecesOf(*piece_line);
  EXPECT_GT(rings.sizes.size(), 100u);
  // With a smallest ring of 5 points, the largest needs at least 500.
  EXPECT_GE(*std::max_element(rings.sizes.begin(), rings.sizes.end()),
            100 * *std::min_element(rings.sizes.begin(), rings.sizes.end()));
}

TEST(RealShapedBases, SameStartValueGivesTheSameLines) {
  const bench::RealShape shape = bench::RealShape{}.Scaled(100);
  const std::vector<bench::PlaneLine> first = AllLines(shape), second = AllLines(shape);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].code, second[i].code);
    // Compared without a margin: the same stream of draws must give identical doubles.
    EXPECT_EQ(first[i].x, second[i].x);
    EXPECT_EQ(first[i].y, second[i].y);
  }
}

TEST(RealShapedBases, WrittenBasesHoldTheLinesCounted) {
  const std::string directory = testing::TempDir();
  const std::string drawing = directory + "BDREAL", map = directory + "MBREAL";
  const bench::BaseStats stats = bench::WriteRealShapedBases(bench::RealShape{}.Scaled(400), kStart, drawing,
                                                             map, directory + "TMKM.PRM");
  // That is 3000 points, still more than the piece line's 2250 and the ordinary lines, whose limit
  // Scaled holds at 1000.
  EXPECT_EQ(stats.longest_line, bench::RealShape{}.longest / 400);
  platform::PosixFileSystem files;
  core::DrawingDataBase drawing_base(files, drawing, core::DrawingDataBase::Use::kInput);
  core::MapDataBase map_base(files, map, core::MapDataBase::Use::kInput);
  const core::BaseHeaders<float> drawing_headers = drawing_base.ReadBaseHeaders();
  const core::BaseHeaders<double> map_headers = map_base.ReadBaseHeaders();
  EXPECT_EQ(drawing_headers.LineCount, static_cast<float>(stats.lines));
  EXPECT_EQ(map_headers.LineCount, static_cast<float>(stats.lines));
  // The headers hold their counts as floats. With 103 lines of at most 3000 points the point count
  // stays far below 2^24, up to which a float holds each integer exactly.
  const float records = static_cast<float>(stats.points) + core::kReservedPointRecords;
  EXPECT_EQ(drawing_headers.PointRecordsUsed, records);
  EXPECT_EQ(map_headers.PointRecordsUsed, records);
  drawing_base.Close();
  map_base.Close();
  for (const std::string& name : {drawing, map}) {
    std::remove((name + ".NDX").c_str());
    std::remove((name + ".LSF").c_str());
  }
  std::remove((directory + "TMKM.PRM").c_str());
}

}  // namespace
