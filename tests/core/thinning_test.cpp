#include "core/thinning.h"

#include <gtest/gtest.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/farthest_point.h"
#include "core/point_boxes.h"
#include "core/thinning_steps.h"
#include "core/threaded_thinning.h"
#include "platform/memory_console.h"

namespace {

struct ThinCase {
  const char* id;
  std::vector<std::array<double, 2>> points;
  double tolerance;
  std::vector<int> kept;  // indices from 1
};

const ThinCase kThinCases[] = {
    {"no point", {}, 1, {}},
    {"one point", {{3, 4}}, 1, {1}},
    {"two points", {{3, 4}, {5, 6}}, 100, {1, 2}},
    {"open three points keep the middle", {{0, 0}, {5, 0.1}, {10, 0}}, 100, {1, 2, 3}},
    {"closed three points, middle at the tolerance", {{0, 0}, {3, 4}, {0, 0}}, 5, {1, 2, 3}},
    {"closed three points, middle within", {{0, 0}, {3, 4}, {0, 0}}, 5.01, {1, 3}},
    {"straight line keeps the point farthest from the first",
     {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}},
     0.5,
     {1, 5, 6}},
    {"distance equal to the tolerance splits", {{0, 0}, {1, 1}, {2, 0}, {3, 0}}, 1, {1, 2, 3, 4}},
    {"distance just within the tolerance", {{0, 0}, {1, 1}, {2, 0}, {3, 0}}, 1.01, {1, 3, 4}},
    {"negative tolerance acts as its size", {{0, 0}, {1, 1}, {2, 0}, {3, 0}}, -1.01, {1, 3, 4}},
    // Vertical and horizontal chords, with the tie just at and just within.
    {"vertical chord at the tolerance", {{0, 0}, {3, 2}, {0, 4}, {0, 10}}, 3, {1, 2, 3, 4}},
    {"vertical chord within", {{0, 0}, {3, 2}, {0, 4}, {0, 10}}, 3.0001, {1, 3, 4}},
    {"horizontal chord at the tolerance", {{0, 0}, {2, 3}, {4, 0}, {10, 0}}, 3, {1, 2, 3, 4}},
    {"horizontal chord within", {{0, 0}, {2, 3}, {4, 0}, {10, 0}}, 3.0001, {1, 3, 4}},
    {"general chord just within", {{0, 0}, {1, 3}, {4, 4}, {8, 0}, {9, 0}}, 1.5, {1, 3, 4, 5}},
    {"general chord beyond", {{0, 0}, {1, 3}, {4, 4}, {8, 0}, {9, 0}}, 1.4, {1, 2, 3, 4, 5}},
    {"closed ring within the tolerance of its first point",
     {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
     1.5,
     {1, 5}},
    {"closed ring measured from its first point", {{0, 0}, {1, 0}, {2, 2}, {0, 1}, {0, 0}}, 1.5, {1, 3, 5}},
    // A tolerance of 0 keeps every point exactly once, even where the first
    // split lands next to the first point.
    {"tolerance 0 with the first split at P(2)", {{0, 0}, {10, 0}, {5, 1}, {1, 0}}, 0, {1, 2, 3, 4}},
    {"tolerance 0 on a collinear line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, {1, 2, 3, 4}},
    // No interior point away from P(1): no first split, no doubled P(n).
    {"interior points on the first point", {{0, 0}, {0, 0}, {0, 0}, {5, 5}}, 1, {1, 4}},
    // The tie rules. A closed ring: P(2) and P(4) lie at the same distance
    // (squared 13) from P(1); the split goes to the later, P(4), and P(2) is
    // then within the tolerance of P(1)P(4).
    {"a tie in the farthest-point search goes to the later point",
     {{1, 1}, {3, 4}, {2, 4}, {4, 3}, {2, 3}, {1, 1}},
     2,
     {1, 4, 6}},
    // An open line: P(2) and P(3) lie at the same distance (squared 10) from
    // P(1); the first split goes to the earlier, P(2), and P(3) is then within
    // the tolerance of P(2)P(4).
    {"a tie in the first split goes to the earlier point", {{4, 3}, {5, 0}, {1, 2}, {0, 4}}, 2, {1, 2, 4}},
    // The grouping a * xp + (b * yp - c): in single precision P(2) lies at
    // squared distance 22714.707 from P(1)P(3), just at the squared tolerance,
    // and is kept; regrouped as (a * xp + b * yp) - c the distance would round
    // to 22714.703, within the tolerance, and P(2) would be dropped.
    {"the grouping of the general chord's terms fixes the single-precision bits",
     {{502.0546875, 708.4609375},
      {897.05859375, 440.3046875},
      {-313.8125, 938.859375},
      {502.1796875, 708.4609375}},
     150.713989,
     {1, 2, 3, 4}},
};

template <typename T>
void Coordinates(const std::vector<std::array<double, 2>>& points, std::vector<T>& x, std::vector<T>& y) {
  x.clear();
  y.clear();
  for (const auto& p : points) {
    x.push_back(static_cast<T>(p[0]));
    y.push_back(static_cast<T>(p[1]));
  }
}

template <typename T>
class ThinLineTyped : public ::testing::Test {};
using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ThinLineTyped, CoordinateTypes);

// Runs each row through a thinning (ThinLine or ThinByPieces) and checks the
// kept points by their input indices.
template <typename T, typename Thinning>
void ExpectKeptPoints(const ThinCase* rows, std::size_t row_count, Thinning thin) {
  platform::MemoryConsole console;
  core::ThinningWorkspace work(console);
  for (const ThinCase& row : std::vector<ThinCase>(rows, rows + row_count)) {
    std::vector<T> x, y;
    Coordinates(row.points, x, y);
    std::int32_t n = static_cast<std::int32_t>(x.size());
    const T tolerance = static_cast<T>(row.tolerance);
    thin(x.data(), y.data(), n, tolerance * tolerance, work);
    EXPECT_EQ(n, static_cast<std::int32_t>(row.kept.size())) << row.id;
    if (n != static_cast<std::int32_t>(row.kept.size())) continue;
    for (std::int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(x[i], static_cast<T>(row.points[row.kept[i] - 1][0])) << row.id << " point " << i + 1;
      EXPECT_EQ(y[i], static_cast<T>(row.points[row.kept[i] - 1][1])) << row.id << " point " << i + 1;
    }
  }
  EXPECT_EQ(console.Output(), "") << "no stack message for ordinary lines";
}

TYPED_TEST(ThinLineTyped, KeepsThePointsOfEachCase) {
  ExpectKeptPoints<TypeParam>(kThinCases, std::size(kThinCases), core::ThinLine<TypeParam>);
}

struct FarthestCase {
  const char* id;
  std::vector<std::array<double, 2>> points;
  std::int32_t anchor, floater;  // indices from 0
  std::int32_t index;
  double squared_distance;
};

const FarthestCase kFarthestCases[] = {
    {"coinciding ends: the distance from the anchor", {{0, 0}, {3, 4}, {1, 1}, {0, 0}}, 0, 3, 1, 25},
    {"horizontal chord", {{0, 0}, {2, 3}, {5, -4}, {10, 0}}, 0, 3, 2, 16},
    {"vertical chord", {{1, 0}, {4, 2}, {-1, 5}, {1, 10}}, 0, 3, 1, 9},
    {"general chord", {{0, 0}, {1, 3}, {4, 4}}, 0, 2, 1, 2},
    {"a point beyond the end is measured to the infinite line", {{0, 0}, {9, 1}, {4, 0}}, 0, 2, 1, 1},
    {"a segment inside the line", {{7, 7}, {0, 0}, {1, 3}, {4, 4}, {7, 7}}, 1, 3, 2, 2},
    {"ties go to the later point", {{0, 0}, {1, 2}, {3, -2}, {4, 0}}, 0, 3, 2, 4},
    {"all on the chord: the last interior point at distance 0", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0, 3, 2, 0},
};

TYPED_TEST(ThinLineTyped, FindFarthestPointMeasuresToTheChordByItsCase) {
  using T = TypeParam;
  for (const FarthestCase& row : kFarthestCases) {
    std::vector<T> x, y;
    Coordinates(row.points, x, y);
    const core::FarthestPoint<T> farthest =
        core::FindFarthestPoint(x.data(), y.data(), row.anchor, row.floater);
    EXPECT_EQ(farthest.index, row.index) << row.id;
    EXPECT_EQ(farthest.squared_distance, static_cast<T>(row.squared_distance)) << row.id;
  }
}

struct FirstSplitCase {
  const char* id;
  std::vector<std::array<double, 2>> points;
  std::int32_t index;  // from 0; -1: none
};

const FirstSplitCase kFirstSplitCases[] = {
    {"the interior point farthest from the first", {{0, 0}, {1, 0}, {3, 3}, {2, 0}, {4, 4}}, 2},
    {"the last point is not a candidate", {{0, 0}, {1, 0}, {9, 9}}, 1},
    {"ties go to the earlier point", {{4, 3}, {5, 0}, {1, 2}, {0, 4}}, 1},
    {"none when every interior point lies on the first", {{1, 1}, {1, 1}, {1, 1}, {5, 5}}, -1},
};

TYPED_TEST(ThinLineTyped, FarthestFromFirstTakesTheEarlierOfEqualDistances) {
  for (const FirstSplitCase& row : kFirstSplitCases) {
    std::vector<TypeParam> x, y;
    Coordinates(row.points, x, y);
    EXPECT_EQ(core::FarthestFromFirst(x.data(), y.data(), static_cast<std::int32_t>(x.size())), row.index)
        << row.id;
  }
}

// The first split both thinnings make: that of FarthestFromFirst for a line
// whose first and last points differ in either coordinate, none for a closed
// line.
TYPED_TEST(ThinLineTyped, OnlyALineThatIsNotClosedIsSplitFirst) {
  for (const FirstSplitCase& row : kFirstSplitCases) {
    std::vector<TypeParam> x, y;
    Coordinates(row.points, x, y);
    EXPECT_EQ(core::FirstSplit(x.data(), y.data(), static_cast<std::int32_t>(x.size())), row.index) << row.id;
  }
  const FirstSplitCase kEnds[] = {
      {"closed", {{0, 0}, {9, 9}, {5, 0}, {0, 0}}, -1},
      {"the last point differs in y only", {{0, 0}, {9, 9}, {5, 0}, {0, 1}}, 1},
      {"the last point differs in x only", {{0, 0}, {9, 9}, {5, 0}, {1, 0}}, 1},
  };
  for (const FirstSplitCase& row : kEnds) {
    std::vector<TypeParam> x, y;
    Coordinates(row.points, x, y);
    EXPECT_EQ(core::FirstSplit(x.data(), y.data(), static_cast<std::int32_t>(x.size())), row.index) << row.id;
  }
}

// Indices of the kept points, found by thinning the point numbers along with
// the coordinates: the coordinates of the test lines below are distinct.
template <typename T>
std::vector<int> KeptIndices(const std::vector<T>& x, const std::vector<T>& y, T tolerance,
                             core::ThinningWorkspace& work) {
  std::vector<T> tx = x, ty = y;
  std::int32_t n = static_cast<std::int32_t>(x.size());
  core::ThinLine(tx.data(), ty.data(), n, tolerance * tolerance, work);
  std::vector<int> kept;
  std::size_t next = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    while (next < x.size() && !(x[next] == tx[i] && y[next] == ty[i])) ++next;
    kept.push_back(static_cast<int>(next) + 1);
    ++next;
  }
  return kept;
}

TYPED_TEST(ThinLineTyped, EveryDroppedPointLiesStrictlyWithinTheToleranceOfItsKeptChord) {
  using T = TypeParam;
  platform::MemoryConsole console;
  core::ThinningWorkspace work(console);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 3 + trial * 7;
    std::vector<T> x, y;
    double px = 0, py = 0;
    for (int i = 0; i < n; ++i) {
      px += 1 + step(random);  // x increases: coordinates stay distinct
      py += 3 * step(random);
      x.push_back(static_cast<T>(px));
      y.push_back(static_cast<T>(py));
    }
    const T tolerance = static_cast<T>(0.5 + (trial % 5));
    const std::vector<int> kept = KeptIndices(x, y, tolerance, work);
    ASSERT_GE(kept.size(), 2u);
    ASSERT_EQ(kept.front(), 1);
    ASSERT_EQ(kept.back(), n);
    ASSERT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    for (std::size_t s = 0; s + 1 < kept.size(); ++s) {
      const int a = kept[s], b = kept[s + 1];
      ASSERT_LT(a, b) << "trial " << trial << ": a point kept twice";
      if (b - a < 2) continue;
      const core::FarthestPoint<T> farthest = core::FindFarthestPoint(x.data(), y.data(), a - 1, b - 1);
      ASSERT_LT(farthest.squared_distance, tolerance * tolerance)
          << "trial " << trial << ": point " << farthest.index + 1 << " dropped";
    }
    // A tolerance of 0 keeps every point.
    EXPECT_EQ(KeptIndices(x, y, T(0), work).size(), static_cast<std::size_t>(n)) << trial;
  }
}

TEST(ThinLine, DistancesThatAreNoNumberStillEnd) {
  // Near the single-precision limit the distance terms overflow; the
  // thinning must still end, keeping an increasing choice of points.
  platform::MemoryConsole console;
  core::ThinningWorkspace work(console);
  const float big = 3e38f;
  for (float tolerance : {0.0f, 1.0f}) {
    std::vector<float> x = {-big, big, big / 3, -big, big};
    std::vector<float> y = {-big, big / 3, big, big, -big};
    std::int32_t n = 5;
    core::ThinLine(x.data(), y.data(), n, tolerance * tolerance, work);
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 5);
    EXPECT_EQ(x[0], -big);
    EXPECT_EQ(x[n - 1], big);
    EXPECT_EQ(y[n - 1], -big);
  }
}

TEST(ThinLine, LongLinesAreThinnedWhole) {
  platform::MemoryConsole console;
  core::ThinningWorkspace work(console);
  const std::int32_t count = 20000;  // beyond the old 8000-point limit; a zigzag is the slowest shape
  std::vector<double> x(count), y(count);
  for (std::int32_t i = 0; i < count; ++i) {
    x[i] = i;
    y[i] = (i % 2 == 0) ? 0.0 : 10.0;  // a zigzag: every point matters
  }
  std::int32_t n = count;
  core::ThinLine(x.data(), y.data(), n, 1.0, work);
  EXPECT_EQ(n, count);
  EXPECT_EQ(console.Output(), "");
}

const ThinCase kPieceCases[] = {
    {"two rings thinned one by one",
     {{0, 0}, {4, 0}, {4, 4}, {0.1, 0.1}, {0, 0}, {10, 10}, {14, 10}, {14, 14}, {10.1, 10.1}, {10, 10}},
     1,
     {1, 2, 3, 5, 6, 7, 8, 10}},
    {"a point left after the last ring is kept",
     {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {9, 9}},
     1,
     {1, 2, 3, 4, 5}},
    {"first point repeated at once", {{0, 0}, {0, 0}, {5, 0}, {6, 0.1}, {7, 0}, {10, 0}}, 1, {1, 2, 3, 5, 6}},
    {"a line that never returns is one open piece",
     {{0, 0}, {1, 0.1}, {2, 0}, {3, 0.1}, {4, 0}},
     1,
     {1, 4, 5}},
    {"one point", {{2, 2}}, 1, {1}},
};

TYPED_TEST(ThinLineTyped, PiecesAreThinnedOneByOne) {
  ExpectKeptPoints<TypeParam>(kPieceCases, std::size(kPieceCases), core::ThinByPieces<TypeParam>);
}

}  // namespace

// The farthest-point search and the thinning against their plain forms: the
// distance of each point by the four cases of the chord, one point after the
// other, with the rule d >= maximum; and the thinning on one thread. Lines
// long enough for whole blocks of the scan, its parts and the parallel
// tasks, with ties, points that are no number and points at infinity.
namespace against_plain_forms {

template <typename T>
T PlainSquaredDistance(const std::vector<T>& x, const std::vector<T>& y, std::int32_t p, std::int32_t a,
                       std::int32_t b) {
  if (x[b] == x[a] && y[b] == y[a]) return (x[p] - x[a]) * (x[p] - x[a]) + (y[p] - y[a]) * (y[p] - y[a]);
  if (y[b] == y[a]) return (y[p] - y[a]) * (y[p] - y[a]);
  if (x[b] == x[a]) return (x[p] - x[a]) * (x[p] - x[a]);
  const T ca = y[a] - y[b];
  const T cb = x[b] - x[a];
  const T cc = x[b] * y[a] - x[a] * y[b];
  const T along = ca * x[p] + (cb * y[p] - cc);
  return along * along / (ca * ca + cb * cb);
}

template <typename T>
core::FarthestPoint<T> PlainFarthest(const std::vector<T>& x, const std::vector<T>& y, std::int32_t a,
                                     std::int32_t b) {
  core::FarthestPoint<T> farthest{a + 1, 0};
  for (std::int32_t k = a + 1; k < b; ++k) {
    const T d = PlainSquaredDistance(x, y, k, a, b);
    if (d >= farthest.squared_distance) farthest = {k, d};
  }
  return farthest;
}

struct Shape {
  const char* id;
  // Point i of n; u is a uniform number in [0, 1) drawn for each point.
  std::array<double, 2> (*point)(int i, int n, double u);
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Shape kShapes[] = {
    {"random walk",
     [](int i, int, double u) {
       return std::array<double, 2>{i + u, 50 * u};
     }},
    // Every point at the same distance from the chord: the last one wins.
    {"ties on a horizontal chord",
     [](int i, int n, double) {
       return std::array<double, 2>{double(i), (i % 2 == 0 || i == n - 1) ? 0.0 : 10.0};
     }},
    {"zigzag of growing amplitude",
     [](int i, int, double) {
       return std::array<double, 2>{double(i), (i % 2 ? 1 : -1) * (1 + i / 64.0)};
     }},
    {"closed ring",
     [](int i, int n, double u) {
       const double t = 6.283185307179586 * i / (n - 1);
       return i == n - 1 ? std::array<double, 2>{100, 0}
                         : std::array<double, 2>{100 * std::cos(t) + u, 100 * std::sin(t)};
     }},
    {"vertical chord",
     [](int i, int n, double u) {
       return std::array<double, 2>{(i == 0 || i == n - 1) ? 5.0 : 5 + 20 * u, double(i)};
     }},
    {"points that are no number",
     [](int i, int, double u) {
       return i % 7 == 3 ? std::array<double, 2>{kNaN, u} : std::array<double, 2>{double(i), 30 * u};
     }},
    {"points at infinity",
     [](int i, int, double u) {
       return i % 97 == 5 ? std::array<double, 2>{kInf, -kInf} : std::array<double, 2>{double(i), 30 * u};
     }},
    // Chord terms that overflow: a^2 + b^2 is infinite in single precision.
    {"chord terms beyond the range",
     [](int i, int, double u) {
       return std::array<double, 2>{i * 1e17 * (1 + u), (i % 3) * 3e18 * u};
     }},
    // Coordinates whose products overflow to infinities of both signs.
    {"coordinates near the largest",
     [](int i, int, double u) {
       return std::array<double, 2>{(i % 2 ? 1 : -1) * 3e38 * u, (i % 3 ? -1 : 1) * 3e38 * (1 - u)};
     }},
    // Differences and products that fall below the smallest normal number.
    {"coordinates near the smallest",
     [](int i, int, double u) {
       return std::array<double, 2>{i * 1e-39, (i % 2 ? 1 : -1) * 1e-38 * u};
     }},
    // Ties everywhere: the same distance on both sides of every chord.
    {"zigzag of one amplitude",
     [](int i, int, double) {
       return std::array<double, 2>{double(i), (i % 2 ? 1.0 : -1.0)};
     }},
    // Long runs of one point, then a jump: boxes of no extent.
    {"steps",
     [](int i, int, double u) {
       return std::array<double, 2>{double(i / 300), (i / 300) % 2 ? 40 * u : 0.0};
     }},
};

template <typename T>
void MakeLine(const Shape& shape, int n, std::uint32_t first_draw, std::vector<T>& x, std::vector<T>& y) {
  std::mt19937 random(first_draw);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  x.clear();
  y.clear();
  for (int i = 0; i < n; ++i) {
    const std::array<double, 2> p = shape.point(i, n, uniform(random));
    x.push_back(static_cast<T>(p[0]));
    y.push_back(static_cast<T>(p[1]));
  }
}

template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b, std::int32_t n) {
  return std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n) * sizeof(T)) == 0;
}

template <typename T>
class AgainstPlainForms : public ::testing::Test {};
TYPED_TEST_SUITE(AgainstPlainForms, CoordinateTypes);

// Every form of the search: the scan, the scan in parts, the search through
// the boxes of the line, in parts from a point already found, and on threads
// with a budget small enough to go on in parts.
TYPED_TEST(AgainstPlainForms, TheFarthestPointIsThatOfThePlainScan) {
  using T = TypeParam;
  tbb::task_arena arena(4);
  tbb::affinity_partitioner partitioner;
  std::vector<core::FarthestPoint<T>> parts;
  std::mt19937 random(11);
  core::PointBoxes<T> boxes;
  for (const Shape& shape : kShapes) {
    for (const int n : {3, 258, 259, 1000, 4099, 20000}) {
      std::vector<T> x, y;
      MakeLine(shape, n, static_cast<std::uint32_t>(n), x, y);
      boxes.Build(x.data(), y.data(), n);
      // The whole line, a segment inside it, and segments from anywhere to
      // anywhere, so that their ends fall inside boxes and on their edges.
      std::vector<std::array<std::int32_t, 2>> segments = {{0, n - 1}, {1, n / 2 + 1}};
      std::uniform_int_distribution<std::int32_t> point(0, n - 1);
      for (int k = 0; k < 6; ++k) {
        std::int32_t a = point(random), b = point(random);
        segments.push_back({std::min(a, b), std::max(a, b)});
      }
      if (n > 4096) segments.push_back({1023, 4096});
      for (const std::array<std::int32_t, 2>& ends : segments) {
        if (ends[1] - ends[0] < 2) continue;
        const core::FarthestPoint<T> want = PlainFarthest(x, y, ends[0], ends[1]);
        const T* px = x.data();
        const T* py = y.data();
        std::vector<std::pair<const char*, core::FarthestPoint<T>>> found = {
            {"scan", core::FindFarthestPoint(px, py, ends[0], ends[1])},
            {"boxes", core::FindFarthestPoint(px, py, ends[0], ends[1], &boxes)}};
        arena.execute([&] {
          found.push_back(
              {"parts", core::FindFarthestPointInParts(px, py, ends[0], ends[1], partitioner, parts)});
          found.push_back({"parts with boxes, from the first interior point",
                           core::FindFarthestPointInParts(px, py, ends[0], ends[1], partitioner, parts,
                                                          &boxes, core::FarthestPoint<T>{ends[0] + 1, 0})});
          const std::int32_t middle = ends[0] + (ends[1] - ends[0]) / 2;
          const T middle_distance = PlainSquaredDistance(x, y, middle, ends[0], ends[1]);
          if (!std::isnan(middle_distance)) {
            found.push_back(
                {"parts with boxes, from the middle point",
                 core::FindFarthestPointInParts(px, py, ends[0], ends[1], partitioner, parts, &boxes,
                                                core::FarthestPoint<T>{middle, middle_distance})});
          }
          found.push_back(
              {"on threads, a budget of 300 points",
               core::FindFarthestPointOnThreads(px, py, ends[0], ends[1], &boxes, 300, partitioner, parts)});
        });
        for (const auto& [form, result] : found) {
          EXPECT_EQ(result.index, want.index)
              << form << ": " << shape.id << ", " << n << " points, " << ends[0] << " to " << ends[1];
          EXPECT_EQ(std::memcmp(&result.squared_distance, &want.squared_distance, sizeof(T)), 0)
              << form << ": " << shape.id << ", " << n << " points: " << result.squared_distance << " for "
              << want.squared_distance;
        }
      }
    }
  }
}

// The thinning in its plain form: segments split at the plain farthest
// point, the earlier part first; the indices of the kept points.
template <typename T>
std::vector<std::int32_t> PlainKept(const std::vector<T>& x, const std::vector<T>& y, T squared_tolerance) {
  const auto n = static_cast<std::int32_t>(x.size());
  std::vector<std::int32_t> kept = {0};
  std::vector<std::array<std::int32_t, 2>> pending = {{0, n - 1}};
  if (x[0] != x[n - 1] || y[0] != y[n - 1]) {
    std::int32_t first_split = -1;
    T farthest = 0;
    for (std::int32_t i = 1; i <= n - 2; ++i) {
      const T d = (x[0] - x[i]) * (x[0] - x[i]) + (y[0] - y[i]) * (y[0] - y[i]);
      if (d > farthest) farthest = d, first_split = i;
    }
    if (first_split >= 0) pending = {{first_split, n - 1}, {0, first_split}};
  }
  while (!pending.empty()) {
    const std::array<std::int32_t, 2> s = pending.back();
    pending.pop_back();
    if (s[1] - s[0] > 1) {
      const core::FarthestPoint<T> farthest = PlainFarthest(x, y, s[0], s[1]);
      if (!(farthest.squared_distance < squared_tolerance)) {
        pending.push_back({farthest.index, s[1]});
        pending.push_back({s[0], farthest.index});
        continue;
      }
    }
    kept.push_back(s[1]);
  }
  return kept;
}

// Lines long enough that the thinning on one thread takes up the boxes of
// their points part-way (on every shape whose splits land next to an end).
TYPED_TEST(AgainstPlainForms, LongLinesKeepThePointsOfThePlainThinning) {
  using T = TypeParam;
  platform::MemoryConsole console;
  core::ThinningWorkspace work(console);
  for (const Shape& shape : kShapes) {
    for (const double tolerance : {0.0, 0.7, 5.0}) {
      std::vector<T> x, y;
      MakeLine(shape, 2500, 2500, x, y);
      const std::vector<std::int32_t> want = PlainKept(x, y, static_cast<T>(tolerance * tolerance));
      std::vector<T> x1 = x, y1 = y;
      std::int32_t n = 2500;
      core::ThinLine(x1.data(), y1.data(), n, static_cast<T>(tolerance * tolerance), work);
      ASSERT_EQ(n, static_cast<std::int32_t>(want.size())) << shape.id << ", tolerance " << tolerance;
      for (std::int32_t k = 0; k < n; ++k) {
        const std::size_t at = static_cast<std::size_t>(want[static_cast<std::size_t>(k)]);
        ASSERT_TRUE(std::memcmp(&x1[k], &x[at], sizeof(T)) == 0 &&
                    std::memcmp(&y1[k], &y[at], sizeof(T)) == 0)
            << shape.id << ", tolerance " << tolerance << ": kept point " << k << " is not point " << at;
        ASSERT_EQ(work.KeptIndices()[k], want[static_cast<std::size_t>(k)])
            << shape.id << ": kept index " << k;
      }
    }
  }
  EXPECT_EQ(console.Output(), "");
}

// A line whose every split lands next to an end makes the plain search
// quadratic in its points (here some 400 times the time of the walk);
// through the boxes it takes a small multiple of the time of a line of as
// many points whose splits are spread (about 10 times; 20 in a build with
// sanitizers).
TEST(AgainstPlainFormsLong, AZigzagTakesASmallMultipleOfTheTimeOfARandomWalk) {
  const std::int32_t count = 200000;
  std::vector<float> zigzag_x(count), zigzag_y(count), walk_x(count), walk_y(count);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> step(-1.0f, 1.0f);
  float walk = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    zigzag_x[i] = walk_x[i] = static_cast<float>(i);
    zigzag_y[i] = static_cast<float>((i % 2 ? 1 : -1) * (1 + i / 1024.0));
    walk_y[i] = walk += step(random);
  }
  platform::MemoryConsole console;
  core::ThinningWorkspace work(console);
  // The shortest of three runs, so that a pause of the machine counts less.
  const auto seconds = [&](const std::vector<float>& x0, const std::vector<float>& y0,
                           float squared_tolerance) {
    double shortest = 1e9;
    std::int32_t n = 0;
    for (int run = 0; run < 3; ++run) {
      std::vector<float> x = x0, y = y0;
      n = count;
      const auto start = std::chrono::steady_clock::now();
      core::ThinLine(x.data(), y.data(), n, squared_tolerance, work);
      shortest =
          std::min(shortest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return std::make_pair(shortest, n);
  };
  // A tolerance that keeps every point of the zigzag, and for the walk one
  // that keeps every point too: each point split off as in the zigzag.
  const auto [zigzag_seconds, zigzag_kept] = seconds(zigzag_x, zigzag_y, 0.25f);
  const auto [walk_seconds, walk_kept] = seconds(walk_x, walk_y, 0.0f);
  EXPECT_EQ(zigzag_kept, count);
  EXPECT_EQ(walk_kept, count);
  EXPECT_LT(zigzag_seconds, 100 * walk_seconds) << zigzag_seconds << " s against " << walk_seconds << " s";
}

// Thresholds low enough that lines of a few thousand points use every path
// of the threaded thinning: parallel tasks, searches through the boxes that
// end within their budget and searches that go on in parts.
constexpr core::LineThreads kLowThresholds{true, 64, 16, 300, 600};

TYPED_TEST(AgainstPlainForms, ThreadsKeepThePointsOfOneThread) {
  using T = TypeParam;
  platform::MemoryConsole console;
  core::ThinningWorkspace alone(console);
  core::ThinningWorkspace threaded(console, kLowThresholds);
  for (const int threads : {2, 4}) {
    tbb::task_arena arena(threads);
    for (const Shape& shape : kShapes) {
      for (const int n : {65, 700, 3000}) {
        for (const double tolerance : {0.0, 0.7, 5.0}) {
          std::vector<T> x, y;
          MakeLine(shape, n, static_cast<std::uint32_t>(n + threads), x, y);
          std::vector<T> x1 = x, y1 = y, x2 = x, y2 = y;
          std::int32_t n1 = n, n2 = n;
          const T squared = static_cast<T>(tolerance * tolerance);
          core::ThinLine(x1.data(), y1.data(), n1, squared, alone);
          arena.execute([&] { core::ThinLine(x2.data(), y2.data(), n2, squared, threaded); });
          ASSERT_EQ(n2, n1) << shape.id << ", " << n << " points, tolerance " << tolerance;
          EXPECT_TRUE(SameBits(x2, x1, n1) && SameBits(y2, y1, n1)) << shape.id << ", " << n << " points";
          // And by pieces: the line cut where it returns to a point.
          x1 = x, y1 = y, x2 = x, y2 = y;
          for (int i = 0; i + 1 < n; i += 500) x1[i + 1] = x2[i + 1] = x1[0], y1[i + 1] = y2[i + 1] = y1[0];
          n1 = n2 = n;
          const std::vector<T> x0 = x1, y0 = y1;
          core::ThinByPieces(x1.data(), y1.data(), n1, squared, alone);
          arena.execute([&] { core::ThinByPieces(x2.data(), y2.data(), n2, squared, threaded); });
          ASSERT_EQ(n2, n1) << shape.id << " by pieces";
          EXPECT_TRUE(SameBits(x2, x1, n1) && SameBits(y2, y1, n1)) << shape.id << " by pieces";
          // The kept indices name the points kept, in the line.
          for (std::int32_t k = 0; k < n1; ++k) {
            const auto at = static_cast<std::size_t>(alone.KeptIndices()[k]);
            ASSERT_EQ(threaded.KeptIndices()[k], alone.KeptIndices()[k]) << shape.id << " by pieces, " << k;
            ASSERT_TRUE(at < x0.size() && std::memcmp(&x1[k], &x0[at], sizeof(T)) == 0 &&
                        std::memcmp(&y1[k], &y0[at], sizeof(T)) == 0)
                << shape.id << " by pieces: kept point " << k << " is not point " << at;
          }
        }
      }
    }
  }
  EXPECT_EQ(console.Output(), "");
}

// A zigzag whose every split lands next to an end, long enough for the
// default thresholds: searches in parts at each step, and tasks from the
// first split on.
TEST(AgainstPlainFormsLong, AZigzagWithTheDefaultThresholds) {
  const std::int32_t count = 90000;
  std::vector<float> x(count), y(count);
  for (std::int32_t i = 0; i < count; ++i) {
    x[i] = static_cast<float>(i);
    y[i] = static_cast<float>((i % 2 ? 1 : -1) * (1 + i / 1024.0));
  }
  // Only the last 1500 points zigzag: the rest is thinned to a few points
  // by long segments that still take the threaded search.
  for (std::int32_t i = 0; i < count - 1500; ++i) y[i] = static_cast<float>(std::sin(i / 5000.0));
  platform::MemoryConsole console;
  core::ThinningWorkspace alone(console);
  core::ThinningWorkspace threaded(console, core::LineThreads{true});
  std::vector<float> x1 = x, y1 = y;
  std::int32_t n1 = count, n2 = count;
  core::ThinLine(x1.data(), y1.data(), n1, 0.25f, alone);
  tbb::task_arena arena(4);
  arena.execute([&] { core::ThinLine(x.data(), y.data(), n2, 0.25f, threaded); });
  ASSERT_EQ(n2, n1);
  EXPECT_GT(n1, 1500);
  EXPECT_TRUE(SameBits(x, x1, n1) && SameBits(y, y1, n1));
}

}  // namespace against_plain_forms
