/*
 * Checks three small rules for lines: which treatment a numeric code selects, where a piece of a
 * line ends, and how a stored coordinate pair becomes x and y. The piece cases sit in a table that
 * one loop runs, while the other tests state their values directly. The coordinate order depends
 * on the number type alone: double swaps the pair, float leaves it.
 */
#include "core/line_kind.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/coordinate_order.h"

namespace {

TEST(LineKind, CodesAreComparedAsNumbers) {
  EXPECT_EQ(core::KindOfCode(1), core::LineKind::kWholeLine);
  EXPECT_EQ(core::KindOfCode(99), core::LineKind::kWholeLine);
  // A fraction must not be cut or rounded into a range: as an integer 99.5 would become 99 and
  // count as a whole-line code. The same holds below 1.
  EXPECT_EQ(core::KindOfCode(99.5f), core::LineKind::kCopied);
  EXPECT_EQ(core::KindOfCode(0.5f), core::LineKind::kCopied);
  EXPECT_EQ(core::KindOfCode(400), core::LineKind::kPieces);
  EXPECT_EQ(core::KindOfCode(450), core::LineKind::kPieces);
  EXPECT_EQ(core::KindOfCode(499), core::LineKind::kPieces);
  // 250 lies in the gap between the two ranges, so it belongs to neither.
  EXPECT_EQ(core::KindOfCode(250), core::LineKind::kCopied);
  EXPECT_EQ(core::KindOfCode(-1), core::LineKind::kCopied);
}

// The ranges the help texts of the filters and of linebase show.
TEST(LineKind, TheCodesOfAKindAsTheHelpTextsGiveThem) {
  EXPECT_EQ(core::CodeRangeText(core::kWholeLineCodes), "1-99");
  EXPECT_EQ(core::CodeRangeText(core::kPieceCodes), "400-499");
  EXPECT_EQ(core::CodeRangeText(core::kPieceCodes, " to "), "400 to 499");
}

// end is inclusive: for a ring it is the point that repeats the point at start, otherwise the last
// point of the line.
struct PieceCase {
  const char* id;
  std::vector<std::array<float, 2>> points;
  std::int32_t start, end;  // indices from 0
};

// Defined above the table because it may be set at run time, and such constants in one file are
// initialized in the order they are written.
const float kNan = std::nanf("");

const PieceCase kPieces[] = {
    {"a ring ends on its first point", {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}}, 0, 3},
    {"the point after the ring is a piece of its own", {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}}, 4, 4},
    {"the first later equal point, not the last", {{2, 2}, {3, 3}, {2, 2}, {2, 2}}, 0, 2},
    {"first point repeated at once", {{2, 2}, {2, 2}, {4, 4}}, 0, 1},
    {"a later piece starts from its own first point", {{0, 0}, {0, 0}, {7, 7}, {8, 8}, {7, 7}, {0, 0}}, 2, 4},
    {"one coordinate equal is not enough", {{0, 0}, {0, 1}, {1, 0}, {3, 3}}, 0, 3},
    {"coordinates compare as numbers: -0 equals 0", {{0, 0}, {-0.0f, -0.0f}, {1, 1}}, 0, 1},
    {"a point that is no number never closes a piece", {{kNan, 0}, {kNan, 0}, {1, 1}}, 0, 2},
};

TEST(LineKind, APieceEndsAtTheFirstLaterPointEqualToItsFirstElseAtTheEnd) {
  for (const PieceCase& row : kPieces) {
    std::vector<float> x, y;
    for (const auto& p : row.points) {
      x.push_back(p[0]);
      y.push_back(p[1]);
    }
    // The count is that of the whole line, not of the piece, since start and the result are both
    // indices into the full arrays.
    const auto count = static_cast<std::int32_t>(x.size());
    EXPECT_EQ(core::PieceEnd(x.data(), y.data(), row.start, count), row.end) << row.id;
  }
}

TEST(CoordinateOrder, MapBasesStoreLatitudeThenLongitudeDrawingBasesXThenY) {
  // Map base: stored (latitude 40, longitude -73) is x = -73, y = 40.
  const core::XYPair<double> map = core::StoredToXY<double>(40.0, -73.0);
  EXPECT_EQ(map.x, -73.0);
  EXPECT_EQ(map.y, 40.0);
  // The way back must swap again, so that a map point survives being read and written.
  const core::CoordinatePair<double> stored = core::XYToStored<double>(-73.0, 40.0);
  EXPECT_EQ(stored.first, 40.0);
  EXPECT_EQ(stored.second, -73.0);

  const core::XYPair<float> drawing = core::StoredToXY<float>(3.0f, 4.0f);
  EXPECT_EQ(drawing.x, 3.0f);
  EXPECT_EQ(drawing.y, 4.0f);
  const core::CoordinatePair<float> drawn = core::XYToStored<float>(3.0f, 4.0f);
  EXPECT_EQ(drawn.first, 3.0f);
  EXPECT_EQ(drawn.second, 4.0f);

  // The same for the coordinate arrays of a line.
  const double latitude[] = {1, 2}, longitude[] = {3, 4};
  // With pointers as the second type argument the first still picks the order. The checks compare
  // addresses, so the arrays themselves are exchanged and no coordinate is looked at.
  const core::XYPair<const double*> axes = core::StoredToXY<double, const double*>(latitude, longitude);
  EXPECT_EQ(axes.x, longitude);
  EXPECT_EQ(axes.y, latitude);
  const float xs[] = {1, 2}, ys[] = {3, 4};
  const core::XYPair<const float*> plane = core::StoredToXY<float, const float*>(xs, ys);
  EXPECT_EQ(plane.x, xs);
  EXPECT_EQ(plane.y, ys);
}

}  // namespace
