// The quality report of compare on small bases whose answers are known by
// hand: dropped points at known distances in the plane and on the ellipsoid
// (checked against GeographicLib's direct and inverse problems), crossings
// the thinning made within a line and between lines, a crossing BEFORE had
// already, and a run over chosen codes.

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <nlohmann/json.hpp>

#include "linebase/report/quality_report.h"
#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
using Json = nlohmann::json;
namespace fs = std::filesystem;

struct Compared {
  Result text;
  Json json;
};

// compare BEFORE AFTER with the options, as text and as JSON.
Compared Compare(const fs::path& directory, bool map, const std::vector<TestLine>& before,
                 const std::vector<TestLine>& after, std::vector<std::string> options = {}) {
  testing_support::PutBase(directory, "BEFORE", CanonicalBase(map, before));
  testing_support::PutBase(directory, "AFTER", CanonicalBase(map, after));
  std::vector<std::string> arguments = {"compare", (directory / "BEFORE").string(),
                                        (directory / "AFTER").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  Compared compared{Linebase(arguments), Json()};
  arguments.push_back("--json");
  const Result json = Linebase(arguments);
  EXPECT_EQ(compared.text.status, 0) << compared.text.err;
  EXPECT_EQ(json.status, 0) << json.err;
  if (json.status == 0) compared.json = Json::parse(json.out);
  return compared;
}

const Json& CodeOf(const Json& report, double code) {
  for (const Json& entry : report["codes"]) {
    if (entry["code"] == code) return entry;
  }
  static const Json none;
  ADD_FAILURE() << "no code " << code << " in " << report.dump();
  return none;
}

struct DeviationRow {
  double code;  // 0: all codes
  std::int64_t dropped;
  double largest, median;
  std::int64_t line, after_line, point;  // where the largest is
};

void ExpectDeviations(const Json& report, const std::vector<DeviationRow>& rows, double tolerance) {
  for (const DeviationRow& row : rows) {
    SCOPED_TRACE("code " + std::to_string(row.code));
    const Json& entry = row.code == 0 ? report["all"] : CodeOf(report, row.code);
    ASSERT_TRUE(entry.is_object());
    EXPECT_EQ(entry["dropped"], row.dropped);
    if (row.dropped == 0) {
      EXPECT_TRUE(entry["largest"].is_null());
      continue;
    }
    EXPECT_NEAR(entry["largest"].get<double>(), row.largest, tolerance);
    EXPECT_NEAR(entry["median"].get<double>(), row.median, tolerance);
    EXPECT_EQ(entry["largest_at"]["line"], row.line);
    EXPECT_EQ(entry["largest_at"]["after_line"], row.after_line);
    EXPECT_EQ(entry["largest_at"]["point"], row.point);
  }
}

TEST(Compare, DroppedPointsInThePlaneLieAtTheirDistanceFromTheChord) {
  TempDirectory directory;
  const Compared compared = Compare(directory.Path(), false,
                                    {
                                        // 2 above the chord (0,0)-(2,0), 1 below (2,0)-(4,0).
                                        {5, {{0, 0}, {1, 2}, {2, 0}, {3, -1}, {4, 0}}},
                                        // Beyond the end of the chord (0,20)-(4,20): 5 from
                                        // (4,20), though 4 from the line through it.
                                        {12, {{0, 20}, {7, 24}, {4, 20}, {10, 20}}},
                                        // A ring with a point 1 off its side, then a point
                                        // after the ring, which a run drops: 9 from the last
                                        // kept point.
                                        {450, {{0, 30}, {2, 31}, {4, 30}, {4, 34}, {0, 30}, {9, 30}}},
                                        {250, {{0, 40}, {1, 41}}},
                                    },
                                    {
                                        {5, {{0, 0}, {2, 0}, {4, 0}}},
                                        {12, {{0, 20}, {4, 20}, {10, 20}}},
                                        {450, {{0, 30}, {4, 30}, {4, 34}, {0, 30}}},
                                        {250, {{0, 40}, {1, 41}}},
                                    });
  ExpectDeviations(compared.json,
                   {
                       {5, 2, 2, 1.5, 1, 1, 2},
                       {12, 1, 5, 5, 2, 2, 2},
                       {450, 2, 9, 5, 3, 3, 6},
                       {250, 0, 0, 0, 0, 0, 0},
                       {0, 5, 9, 2, 3, 3, 6},
                   },
                   1e-12);
  EXPECT_EQ(compared.json["unit"], "unit of the drawing");
  EXPECT_EQ(compared.json["crossings"]["count"], 0);
  // The same figures in the text: code, dropped, largest, median, where,
  // crossings, crossings within a line.
  const std::string& text = compared.text.out;
  EXPECT_TRUE(HasRow(text, {"5", "2", "2", "1.5", "line", "1,", "point", "2", "0", "0"})) << text;
  EXPECT_TRUE(HasRow(text, {"250", "0", "-", "-", "-", "0", "0"})) << text;
  EXPECT_TRUE(HasRow(text, {"all", "5", "9", "2", "line", "3,", "point", "6", "0", "0"})) << text;
  EXPECT_TRUE(HasLineContaining(text, "in the unit of the drawing")) << text;
}

// Latitude, longitude of the point at distance s along azimuth from a point.
std::array<double, 2> Direct(const GeographicLib::Geodesic& earth, double lat, double lon, double azimuth,
                             double s) {
  std::array<double, 2> point{};
  earth.Direct(lat, lon, azimuth, s, point[0], point[1]);
  return point;
}

TEST(Compare, DroppedPointsOfAMapBaseLieAtTheirDistanceFromTheGeodesic) {
  struct Case {
    const char* name;
    double a, b;                       // the axes the points are placed with
    std::vector<std::string> options;  // telling the report the same axes
    double away;                       // the distances, in the unit of the axes
    const char* measure;               // in the text
  };
  TempDirectory directory;
  testing_support::WriteText(directory.Path() / "CLARKE.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");
  const Case kCases[] = {
      {"WGS 84 by default", 6378137, 6356752.314245179, {}, 1, "in metres on WGS 84"},
      {"the axes of --ellipsoid",
       6378206.4,
       6356583.8,
       {"--ellipsoid", "6378206.4,6356583.8"},
       1,
       "in the unit of the axes of --ellipsoid"},
      {"the axes of a parameter file, in kilometres",
       6378.2064,
       6356.5838,
       {"--projection", (directory.Path() / "CLARKE.PRM").string()},
       0.001,
       "in the unit of the axes of"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    const GeographicLib::Geodesic earth(row.a, (row.a - row.b) / row.a);
    // Kept: A and B on the meridian 75 W. Dropped: P, 250 east of the
    // meridian's point F halfway (the geodesic leaving F at right angles to
    // the meridian has F as its nearest point on it); Q, 100 north-east of
    // B, beyond the chord's end, so B is its nearest point.
    const std::array<double, 2> a_point = {40, -75};
    const std::array<double, 2> b_point = {40.1, -75};
    const std::array<double, 2> f_point = {40.05, -75};
    const std::array<double, 2> p = Direct(earth, f_point[0], f_point[1], 90, 250 * row.away);
    const std::array<double, 2> q = Direct(earth, b_point[0], b_point[1], 30, 100 * row.away);
    double p_to_f = 0, q_to_b = 0;
    earth.Inverse(p[0], p[1], f_point[0], f_point[1], p_to_f);
    earth.Inverse(q[0], q[1], b_point[0], b_point[1], q_to_b);
    const Compared compared = Compare(directory.Path(), true, {{5, {a_point, p, q, b_point}}},
                                      {{5, {a_point, b_point}}}, row.options);
    const double tolerance = 1e-12 * row.a;  // some micrometres
    ExpectDeviations(compared.json, {{5, 2, p_to_f, (p_to_f + q_to_b) / 2, 1, 1, 2}}, tolerance);
    EXPECT_NEAR(p_to_f, 250 * row.away, tolerance);
    EXPECT_NEAR(q_to_b, 100 * row.away, tolerance);
    EXPECT_EQ(compared.json["ellipsoid"]["a"], row.a);
    EXPECT_EQ(compared.json["ellipsoid"]["b"], row.b);
    EXPECT_TRUE(HasLineContaining(compared.text.out, row.measure)) << compared.text.out;
  }
}

struct CrossingRow {
  std::int64_t line_a, line_b;
  double x, y;
};

std::vector<CrossingRow> Crossings(const Json& report) {
  std::vector<CrossingRow> rows;
  for (const Json& c : report["crossings"]["first"]) {
    rows.push_back({c["line_a"], c["line_b"], c["x"], c["y"]});
  }
  return rows;
}

bool operator==(const CrossingRow& p, const CrossingRow& q) {
  return p.line_a == q.line_a && p.line_b == q.line_b && p.x == q.x && p.y == q.y;
}

std::ostream& operator<<(std::ostream& out, const CrossingRow& c) {
  return out << "lines " << c.line_a << "-" << c.line_b << " at " << c.x << "," << c.y;
}

TEST(Compare, CrossingsTheThinningMadeAndNotThoseBeforeHadAlready) {
  TempDirectory directory;
  const Compared compared = Compare(directory.Path(), false,
                                    {
                                        // A peak over the short line 2: the chord of its ends crosses it.
                                        {5, {{0, 0}, {2, 4}, {4, 0}}},
                                        {250, {{2, -1}, {2, 1}}},
                                        // An inward spiral: the chord from its start past the first corner
                                        // crosses its own last segment, at (3, 2).
                                        {12, {{10, 0}, {16, 0}, {16, 4}, {12, 4}, {12, 2}, {14, 2}}},
                                        // Line 4 crosses line 5 before and after: not counted.
                                        {5, {{0, 10}, {1, 10.5}, {3, 9.5}, {4, 10}}},
                                        {250, {{2, 9}, {2, 12}}},
                                    },
                                    {
                                        {5, {{0, 0}, {4, 0}}},
                                        {250, {{2, -1}, {2, 1}}},
                                        {12, {{10, 0}, {16, 4}, {12, 4}, {12, 2}, {14, 2}}},
                                        {5, {{0, 10}, {4, 10}}},
                                        {250, {{2, 9}, {2, 12}}},
                                    });
  const Json& report = compared.json;
  EXPECT_EQ(report["crossings"]["count"], 2);
  EXPECT_EQ(Crossings(report), (std::vector<CrossingRow>{{1, 2, 2, 0}, {3, 3, 13, 2}}));
  // code, crossings, of them within a line
  struct Count {
    double code;
    int crossings, within;
  };
  for (const Count& count : {Count{5, 1, 0}, Count{250, 1, 0}, Count{12, 1, 1}}) {
    SCOPED_TRACE("code " + std::to_string(count.code));
    EXPECT_EQ(CodeOf(report, count.code)["crossings"], count.crossings);
    EXPECT_EQ(CodeOf(report, count.code)["crossings_within_a_line"], count.within);
  }
  EXPECT_EQ(report["all"]["crossings"], 2);
  EXPECT_EQ(report["all"]["crossings_within_a_line"], 1);
  const std::string& text = compared.text.out;
  EXPECT_TRUE(HasLineContaining(text, "lines 1 and 2 (codes 5 and 250) at x 2, y 0")) << text;
  EXPECT_TRUE(HasLineContaining(text, "line 3 (code 12) crosses itself at x 13, y 2")) << text;
}

TEST(Compare, ACrossingIsWrittenToThePrecisionOfTheBaseAndGivenWholeInJson) {
  // The chord of line 1 meets line 2 at (2/3, 2/3), where no coordinate of
  // either base lies.
  const std::vector<TestLine> before = {{5, {{0, 0}, {2, -1}, {1, 1}}}, {250, {{0, 1}, {1, 0.5}}}};
  const std::vector<TestLine> after = {{5, {{0, 0}, {1, 1}}}, {250, {{0, 1}, {1, 0.5}}}};
  const struct {
    bool map;
    const char* at;
  } cases[] = {
      {false, "lines 1 and 2 (codes 5 and 250) at x 0.6666667, y 0.6666667"},
      {true, "lines 1 and 2 (codes 5 and 250) at longitude 0.6666667, latitude 0.6666667"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.map ? "map base" : "drawing base");
    TempDirectory directory;
    const Compared compared = Compare(directory.Path(), row.map, before, after);
    EXPECT_TRUE(HasLineContaining(compared.text.out, row.at)) << compared.text.out;
    const Json& first = compared.json["crossings"]["first"];
    ASSERT_EQ(first.size(), 1u);
    for (const char* axis : row.map ? std::array{"longitude", "latitude"} : std::array{"x", "y"}) {
      EXPECT_NEAR(first[0][axis].get<double>(), 2.0 / 3.0, 1e-12) << axis;
    }
  }
}

TEST(Compare, ARunOverChosenCodesIsMatchedByCodeAndOrder) {
  // The run chose 450, then 5: AFTER holds BEFORE's line 4, then lines 1
  // and 3, thinned. Line 3's dropped point lies 3 off.
  const std::vector<TestLine> before = {
      {5, {{0, 0}, {1, 1}, {2, 0}}},
      {12, {{0, 5}, {1, 9}, {2, 5}}},
      {5, {{0, 10}, {1, 13}, {2, 10}}},
      {450, {{0, 20}, {1, 20.5}, {2, 20}, {2, 22}, {0, 20}}},
  };
  const std::vector<TestLine> after = {
      {450, {{0, 20}, {2, 20}, {2, 22}, {0, 20}}},
      {5, {{0, 0}, {2, 0}}},
      {5, {{0, 10}, {2, 10}}},
  };
  TempDirectory directory;
  const Compared compared = Compare(directory.Path(), false, before, after);
  ExpectDeviations(compared.json,
                   {
                       {5, 2, 3, 2, 3, 3, 2},
                       {450, 1, 0.5, 0.5, 4, 1, 2},
                       {12, 0, 0, 0, 0, 0, 0},
                       {0, 3, 3, 1, 3, 3, 2},
                   },
                   1e-12);
  const Json& twelve = CodeOf(compared.json, 12);
  EXPECT_EQ(twelve["lines_before"], 1);
  EXPECT_EQ(twelve["lines_after"], 0);
  EXPECT_EQ(compared.json["not_subsequence"]["count"], 0);
  EXPECT_EQ(compared.json["unmatched"]["count"], 0);
  // The line of AFTER is told where it is not BEFORE's.
  EXPECT_TRUE(HasRow(compared.text.out,
                     {"450", "1", "0.5", "0.5", "line", "4", "(1", "after),", "point", "2", "0", "0"}))
      << compared.text.out;
  EXPECT_TRUE(HasRow(compared.text.out, {"12", "whole-line", "1", "0", "3", "0", "-", "-"}))
      << compared.text.out;
}

TEST(Compare, LinesThatDoNotMatchAreTold) {
  TempDirectory directory;
  const Compared compared =
      Compare(directory.Path(), false, {{5, {{0, 0}, {1, 1}, {2, 0}}}, {5, {{0, 5}, {1, 6}, {2, 5}}}},
              {
                  {5, {{0, 0}, {2, 0}}},
                  {5, {{2, 5}, {0, 5}}},  // the points, out of order
                  {7, {{0, 9}, {1, 9}}},  // a code BEFORE has none of
              });
  const Json& report = compared.json;
  EXPECT_EQ(report["not_subsequence"]["count"], 1);
  EXPECT_EQ(report["not_subsequence"]["first"], Json::array({2}));
  EXPECT_EQ(report["unmatched"]["count"], 1);
  EXPECT_EQ(report["unmatched"]["first"], Json::array({3}));
  EXPECT_EQ(CodeOf(report, 5)["not_subsequence"], 1);
  EXPECT_EQ(CodeOf(report, 5)["dropped"], 1);  // of the line that matched
  EXPECT_TRUE(HasLineContaining(compared.text.out, "in order: 1 line (2)")) << compared.text.out;
  EXPECT_TRUE(HasLineContaining(compared.text.out, "a code that BEFORE has no line of: 1 line (3)"))
      << compared.text.out;
}

// Why a line is not among its line of BEFORE: its first point that is not,
// and the nearest point of that line (the larger of the coordinate
// differences; degrees, longitude modulo 360, in a map base).
TEST(Compare, WhyALineIsNotAmongItsLineOfBeforeIsTold) {
  struct Row {
    const char* id;
    bool map;
    TestLine before, after;
    Json why;  // point, nearest, apart, out_of_order
    std::string line;
  };
  const Row rows[] = {
      {"a point moved",
       false,
       {5, {{0, 0}, {1, 1}, {2, 0}}},
       {5, {{0, 0}, {2, 0.25}}},
       {2, 3, 0.25, false},
       "  line 1 (line 1 of BEFORE): its point 2 at x 2, y 0.25 lies 0.25 from its nearest point, 3"},
      {"out of order",
       false,
       {5, {{0, 5}, {1, 6}, {2, 5}}},
       {5, {{2, 5}, {0, 5}}},
       {2, 1, 0, true},
       "  line 1 (line 1 of BEFORE): its point 2 at x 0, y 5 is its point 1, out of order"},
      {"a map base's point half a degree off",
       true,
       {5, {{40, -75}, {40.05, -74.99}, {40.1, -75}}},
       {5, {{40, -75}, {40.6, -75}}},
       {2, 3, 0.5, false},
       "  line 1 (line 1 of BEFORE): its point 2 at longitude -75, latitude 40.6 lies 0.5 degrees from its "
       "nearest point, 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    TempDirectory directory;
    const Compared compared = Compare(directory.Path(), row.map, {row.before}, {row.after});
    ASSERT_EQ(compared.json["not_among"].size(), 1u);
    const Json& why = compared.json["not_among"][0];
    EXPECT_EQ(why["line"], 1);
    EXPECT_EQ(why["before_line"], 1);
    EXPECT_EQ(why["point"], row.why[0]);
    EXPECT_EQ(why["nearest"], row.why[1]);
    EXPECT_NEAR(why["apart"].get<double>(), row.why[2].get<double>(), 1e-12);
    EXPECT_EQ(why["out_of_order"], row.why[3]);
    EXPECT_NE(compared.text.out.find("\n" + row.line + "\n"), std::string::npos) << compared.text.out;
  }
}

// With the run's tolerance, the dropped points farther from their chord: a
// point past the chord's end can lie farther from it than from its line,
// which the thinning measures to. And the rings of the piece codes left with
// fewer than four points.
TEST(Compare, DroppedPointsBeyondTheToleranceAndRingsWithoutArea) {
  const std::vector<TestLine> before = {
      {5, {{0, 0}, {1, 2}, {2, 0}, {3, -1}, {4, 0}}},  // 2 and 1 from their chords
      {12, {{0, 20}, {7, 24}, {4, 20}, {10, 20}}},     // 4 from the line, 5 from the chord
      // A ring that collapses, a ring that stays, a ring of three points.
      {450,
       {{0, 30},
        {0.1, 30},
        {0.1, 30.1},
        {0, 30},
        {5, 30},
        {9, 30},
        {9, 34},
        {5, 30},
        {0, 40},
        {1, 41},
        {0, 40}}},
  };
  const std::vector<TestLine> after = {
      {5, {{0, 0}, {2, 0}, {4, 0}}},
      {12, {{0, 20}, {4, 20}, {10, 20}}},
      {450, {{0, 30}, {0, 30}, {5, 30}, {9, 30}, {9, 34}, {5, 30}, {0, 40}, {1, 41}, {0, 40}}},
  };
  struct Row {
    std::vector<std::string> options;
    Json tolerance;                      // as the report gives it
    std::array<std::int64_t, 4> beyond;  // codes 5, 12, 450, all
  };
  const Row rows[] = {
      {{"--tolerance", "4.5"}, 4.5, {0, 1, 0, 1}},
      {{"--tolerance", "-4.5"}, 4.5, {0, 1, 0, 1}},
      {{"--tolerance", "1.5"}, 1.5, {1, 1, 0, 2}},
      {{"--tolerance", "6"}, 6, {0, 0, 0, 0}},
      {{}, Json(), {-1, -1, -1, -1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.empty() ? "no tolerance" : row.options[1]);
    TempDirectory directory;
    const Compared compared = Compare(directory.Path(), false, before, after, row.options);
    const Json& report = compared.json;
    EXPECT_EQ(report["tolerance"], row.tolerance);
    const std::array<const Json*, 4> entries = {&CodeOf(report, 5), &CodeOf(report, 12), &CodeOf(report, 450),
                                                &report["all"]};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (row.beyond[i] < 0) {
        EXPECT_TRUE((*entries[i])["beyond_tolerance"].is_null()) << i;
      } else {
        EXPECT_EQ((*entries[i])["beyond_tolerance"], row.beyond[i]) << i;
      }
    }
    EXPECT_EQ(CodeOf(report, 450)["rings"], 3);
    EXPECT_EQ(CodeOf(report, 450)["rings_under_four_points"], 2);
    EXPECT_EQ(CodeOf(report, 5)["rings"], 0);
    EXPECT_EQ(report["all"]["rings_under_four_points"], 2);
    // code, dropped, [beyond,] largest, median, where, crossings.
    const std::string& text = compared.text.out;
    EXPECT_TRUE(HasRow(text, {"450", "piece", "1", "1", "11", "9", "81.8%", "2", "of", "3"})) << text;
    if (row.beyond[1] >= 0) {
      EXPECT_TRUE(HasRow(
          text, {"12", "1", std::to_string(row.beyond[1]), "5", "5", "line", "2,", "point", "2", "0", "0"}))
          << text;
      EXPECT_TRUE(HasLineContaining(text, "; beyond the tolerance: farther than " + row.tolerance.dump()))
          << text;
    } else {
      EXPECT_TRUE(HasRow(text, {"12", "1", "5", "5", "line", "2,", "point", "2", "0", "0"})) << text;
    }
  }
}

// A map base's tolerance, given as takvur takes it: in thousandths of the
// unit of the axes of --projection or --ellipsoid, else metres on WGS 84.
TEST(Compare, AMapBasesToleranceIsInTheUnitTakvurTakes) {
  TempDirectory directory;
  testing_support::WriteText(directory.Path() / "TM.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");
  const std::vector<TestLine> line = {{5, {{40, -75}, {40.1, -75}}}};
  struct Row {
    std::vector<std::string> options;
    double tolerance;  // in the unit of the deviations
  };
  const Row rows[] = {
      {{"--tolerance", "200"}, 200},
      {{"--tolerance", "200", "--projection", (directory.Path() / "TM.PRM").string()}, 0.2},
      {{"--tolerance", "250", "--ellipsoid", "6378.137,6356.752314"}, 0.25},
  };
  for (const Row& row : rows) {
    const Compared compared = Compare(directory.Path(), true, line, line, row.options);
    EXPECT_DOUBLE_EQ(compared.json["tolerance"].get<double>(), row.tolerance) << row.options.size();
  }
  testing_support::PutBase(directory.Path(), "M", CanonicalBase(true, line));
  ExpectRefused(directory.Path(), {"compare", "@M", "@M", "--tolerance", "x"},
                "--tolerance takes the tolerance of the run");
  ExpectRefused(directory.Path(), {"view", "@M", "@M.html", "--tolerance", "2"},
                "--tolerance is for the report");
}

// A line written as read: of a whole-line or piece code of a map base, every
// point exactly its point as read. A line whose points came back from the
// projection, a copied line and a drawing base's lines are not.
TEST(Compare, LinesWrittenAsReadAreToldUnthinned) {
  const std::vector<TestLine> before = {
      {5, {{40, -75}, {40.05, -74.99}, {40.1, -75}}},
      {5, {{40, -75}, {40.05, -74.99}, {40.1, -75}}},
      {450, {{40, -75}, {40.1, -75}, {40.1, -74.9}, {40, -75}}},
      {250, {{40, -75}, {40.1, -75}}},
      {5, {{41, -75}, {41.1, -75}}},
  };
  std::vector<TestLine> after = before;
  after[1].points[1][1] += 1e-9;                   // back from the projection, in the last digits
  after[4].points.erase(after[4].points.begin());  // thinned? never: one point kept of two
  TempDirectory directory;
  const Compared compared = Compare(directory.Path(), true, before, after);
  const Json& report = compared.json;
  EXPECT_EQ(report["unthinned"]["count"], 2);
  EXPECT_EQ(report["unthinned"]["first"], Json::array({1, 3}));
  EXPECT_EQ(CodeOf(report, 5)["unthinned"], 1);
  EXPECT_EQ(CodeOf(report, 450)["unthinned"], 1);
  EXPECT_EQ(CodeOf(report, 250)["unthinned"], 0);
  EXPECT_EQ(report["all"]["unthinned"], 2);
  EXPECT_TRUE(
      HasLineContaining(compared.text.out,
                        "lines of AFTER written as read, unthinned (every point exactly as in BEFORE): "
                        "2 lines (1, 3)"))
      << compared.text.out;
  EXPECT_TRUE(HasRow(compared.text.out, {"250", "copied", "1", "1", "2", "2", "100.0%", "-", "-"}))
      << compared.text.out;

  TempDirectory drawing;
  const Compared drawn =
      Compare(drawing.Path(), false, {{5, {{0, 0}, {1, 1}, {2, 0}}}}, {{5, {{0, 0}, {1, 1}, {2, 0}}}});
  EXPECT_FALSE(drawn.json.contains("unthinned"));
  EXPECT_FALSE(HasLineContaining(drawn.text.out, "unthinned")) << drawn.text.out;
}

TEST(Compare, AMapBasesKeptPointsMayComeBackFromTheProjectionAFewCentimetresOff) {
  struct Case {
    double off;  // degrees, in latitude and longitude
    int not_subsequence;
  };
  for (const Case& row : {Case{0, 0}, Case{2e-7, 0}, Case{9e-7, 0}, Case{2e-6, 1}}) {
    SCOPED_TRACE(row.off);
    TempDirectory directory;
    const Compared compared =
        Compare(directory.Path(), true, {{5, {{40, -75}, {40.05, -74.99}, {40.1, -75}}}},
                {{5, {{40 + row.off, -75 - row.off}, {40.1 - row.off, -75 + row.off}}}});
    EXPECT_EQ(compared.json["not_subsequence"]["count"], row.not_subsequence);
    EXPECT_EQ(compared.json["all"]["dropped"], row.not_subsequence == 0 ? 1 : 0);
  }
}

// Cells of the first crossing above, 20 across and 10 up, each shifted a
// little: a peak whose chord, once thinned, crosses a short line beneath it.
std::vector<TestLine> Cells(bool thinned) {
  std::vector<TestLine> lines;
  std::uint32_t state = 12345;
  const auto shift = [&] {  // in [-0.5, 0.5)
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
  };
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 10; ++j) {
      const double x = i * 10 + shift();
      const double y = j * 10 + shift();
      const double peak = x + 2 + shift();
      const double post = x + 2 + shift();
      lines.push_back({5, thinned ? std::vector<std::array<double, 2>>{{x, y}, {x + 4, y}}
                                  : std::vector<std::array<double, 2>>{{x, y}, {peak, y + 4}, {x + 4, y}}});
      lines.push_back({250, {{post, y - 1}, {post, y + 1}}});
    }
  }
  return lines;
}

TEST(Compare, CrossingsSearchedInBandsAreThoseOfOneSearch) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "BEFORE", CanonicalBase(false, Cells(false)));
  testing_support::PutBase(directory.Path(), "AFTER", CanonicalBase(false, Cells(true)));
  platform::PosixFileSystem files;
  const auto report = [&](std::size_t segments_per_band) {
    linebase::InputBase<float> before(
        files, linebase::LocateInputBase(files, (directory.Path() / "BEFORE").string()));
    linebase::InputBase<float> after(files,
                                     linebase::LocateInputBase(files, (directory.Path() / "AFTER").string()));
    linebase::ReportOptions options;
    options.segments_per_band = segments_per_band;
    return linebase::BuildQualityReport(before, after, options);
  };
  const linebase::QualityReport whole = report(1'000'000);
  ASSERT_EQ(whole.crossings, 200);  // one a cell
  for (const std::size_t band : {1, 7, 100}) {
    SCOPED_TRACE(band);
    const linebase::QualityReport banded = report(band);
    EXPECT_EQ(banded.crossings, whole.crossings);
    EXPECT_EQ(banded.all.crossings_within, whole.all.crossings_within);
    ASSERT_EQ(banded.crossings_listed.size(), whole.crossings_listed.size());
    for (std::size_t i = 0; i < whole.crossings_listed.size(); ++i) {
      EXPECT_EQ(banded.crossings_listed[i].line_a, whole.crossings_listed[i].line_a);
      EXPECT_EQ(banded.crossings_listed[i].line_b, whole.crossings_listed[i].line_b);
      EXPECT_EQ(banded.crossings_listed[i].x, whole.crossings_listed[i].x);
      EXPECT_EQ(banded.crossings_listed[i].y, whole.crossings_listed[i].y);
    }
  }
}

TEST(Compare, OptionsOfTheEllipsoidThatCannotServe) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "M", CanonicalBase(true, {{5, {{40, -75}, {40.1, -75}}}}));
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}}));
  testing_support::WriteText(directory.Path() / "SHORT.PRM", "1\n6378.2064\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case kCases[] = {
      {{"compare", "@M", "@M", "--ellipsoid", "6378137"}, "--ellipsoid takes the two axes A,B"},
      {{"compare", "@M", "@M", "--ellipsoid", "6356752,6378137"}, "are no ellipsoid"},
      {{"compare", "@M", "@M", "--ellipsoid", "1,2", "--projection", "@SHORT.PRM"}, "not both"},
      {{"compare", "@M", "@M", "--projection", "@SHORT.PRM"}, "cannot read the axes of"},
      {{"compare", "@M", "@M", "--projection", "@NONE.PRM"}, "cannot open"},
      {{"compare", "@D", "@D", "--ellipsoid", "1,1"}, "--ellipsoid is for map bases"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.message);
    ExpectRefused(directory.Path(), row.arguments, row.message);
  }
}

}  // namespace
}  // namespace linebase_test
