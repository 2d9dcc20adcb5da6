// linebase preview against real runs of the filters: at each tolerance the
// points each code keeps are those borven or takvur write, the largest
// deviation is the one compare then measures, and a map base's lines where
// the projection does not hold are counted as takvur counts them. Bases
// long enough that the filters and the preview thin on threads.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// A ragged line of count points from (x, y), each step of about one unit.
std::vector<std::array<double, 2>> RaggedLine(std::size_t count, double x, double y, double step,
                                              std::uint64_t start_value) {
  std::uint64_t state = start_value;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;  // [-0.5, 0.5)
  };
  std::vector<std::array<double, 2>> points;
  double heading = 0;
  for (std::size_t k = 0; k < count; ++k) {
    points.push_back({x, y});
    heading += next();
    x += step * (1 + next()) * std::cos(heading);
    y += step * (1 + next()) * std::sin(heading);
  }
  return points;
}

// A closed ring of count points around (x, y).
std::vector<std::array<double, 2>> Ring(std::size_t count, double x, double y, double radius,
                                        std::uint64_t start_value) {
  std::vector<std::array<double, 2>> points = RaggedLine(count - 1, 0, 0, 1, start_value);
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double angle = 6.283185307179586 * static_cast<double>(k) / static_cast<double>(points.size());
    const double wobble = 1 + 0.02 * points[k][1];
    points[k] = {x + radius * wobble * std::cos(angle), y + radius * wobble * std::sin(angle)};
  }
  points.push_back(points.front());
  return points;
}

// A drawing base of some 70,000 points, one line long enough to be thinned
// on threads, a piece-code line of two rings, a copied line, and a line the
// filters skip.
testing_support::BaseBytes LongDrawingBase() {
  testing_support::BaseBuilder builder(false);
  std::vector<std::array<double, 2>> rings = Ring(4000, 500, 500, 80, 7);
  const std::vector<std::array<double, 2>> second = Ring(3000, 800, 300, 40, 8);
  rings.insert(rings.end(), second.begin(), second.end());
  builder.Line(5, RaggedLine(40000, 0, 0, 1, 1), 1, 7)
      .Line(450, rings, 2, 7)
      .Line(250, RaggedLine(200, 100, 900, 1, 3), 3, 7)
      .Line(12, RaggedLine(20000, 900, 0, 0.5, 4), 4, 7);
  builder.Record(0, 3, 12);  // point numbers not above 0: skipped
  builder.HeaderTail(0, 0);
  return builder.Build();
}

// A map base about 75 degrees west (latitude, longitude as stored), and a
// line 20 degrees east of it, where transverse Mercator about 75 W does not
// hold.
testing_support::BaseBytes MapBase() {
  const auto degrees = [](std::vector<std::array<double, 2>> points, double scale, double latitude,
                          double longitude) {
    for (auto& point : points) point = {latitude + point[1] * scale, longitude + point[0] * scale};
    return points;
  };
  testing_support::BaseBuilder builder(true);
  builder.Line(5, degrees(RaggedLine(30000, 0, 0, 1, 11), 0.0002, 39, -76), 1, 7)
      .Line(450, degrees(Ring(5000, 0, 0, 100, 12), 0.002, 40, -74.5), 2, 7)
      .Line(12, degrees(RaggedLine(3000, 0, 0, 1, 13), 0.001, 41, -55), 3, 7)
      .Line(250, degrees(RaggedLine(100, 0, 0, 1, 14), 0.001, 38, -75), 4, 7)
      .HeaderTail(4, 7);
  return builder.Build();
}

// Transverse Mercator about 75 W on the Clarke 1866 ellipsoid, axes in
// kilometres (the sample's TMKM.PRM): tolerances in metres.
constexpr const char* kParameters = "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n";

struct FilterResult {
  Json compare;
  std::int64_t written_as_read = 0;  // as takvur tells it after its pass
};

// The filter over all lines of IN into OUT at the tolerance, given as the
// dialogue takes it, the lines it wrote as read, and compare's report of the
// run.
FilterResult FilterRun(const fs::path& directory, bool map, const std::string& tolerance,
                       const std::string& out) {
  const std::string answers =
      map ? "IN\n" + out + "\nP.PRM\n" + tolerance + "\n-1\n" : "IN\n" + out + "\n" + tolerance + "\n-1\n";
  const testing_support::ProgramResult filter =
      testing_support::RunPiped(map ? TAKVUR_PATH : BORVEN_PATH, directory, answers);
  FilterResult run;
  // The pass's warning (in the transcript, or on standard error); a run that
  // wrote lines as read ends with the status of warnings.
  const std::string as_read =
      LineWith(filter.out + filter.err, "LINES WRITTEN AS READ: THE PROJECTION DOES NOT HOLD THERE");
  if (!as_read.empty()) run.written_as_read = std::stoll(as_read);
  EXPECT_EQ(filter.status, run.written_as_read > 0 ? 4 : 0) << filter.out << filter.err;
  std::vector<std::string> arguments = {"compare", (directory / "IN").string(), (directory / out).string(),
                                        "--json"};
  if (map) arguments.insert(arguments.end(), {"--projection", (directory / "P.PRM").string()});
  const Result compared = Linebase(arguments);
  EXPECT_EQ(compared.status, 0) << compared.err;
  run.compare = Json::parse(compared.out);
  return run;
}

struct PreviewCase {
  const char* name;
  bool map;
  testing_support::BaseBytes (*base)();
  std::vector<std::string> tolerances;
};

testing_support::BaseBytes SampleShapedBase() {
  return CanonicalBase(false, {{5, RaggedLine(300, 0, 0, 1, 21)},
                               {450, Ring(200, 50, 50, 20, 22)},
                               {12, RaggedLine(3, 0, 0, 1, 23)},
                               {250, RaggedLine(10, 5, 5, 1, 24)}});
}

TEST(Preview, KeepsThePointsOfRealFilterRunsAtEachTolerance) {
  static const PreviewCase kCases[] = {
      // 0 keeps every point; a negative tolerance acts as its size; 0.1 is
      // read as the single borven reads.
      {"small drawing base", false, SampleShapedBase, {"0", "0.1", "1", "-2.5"}},
      {"drawing base thinned on threads", false, LongDrawingBase, {"0.05", "0.5", "3"}},
      {"map base, a line where the projection does not hold", true, MapBase, {"10", "50", "200", "1000"}},
  };
  for (const PreviewCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    testing_support::PutBase(directory.Path(), "IN", row.base());
    testing_support::WriteText(directory.Path() / "P.PRM", kParameters);
    std::string list;
    for (const std::string& tolerance : row.tolerances) list += (list.empty() ? "" : ",") + tolerance;
    std::vector<std::string> arguments = {"preview", (directory.Path() / "IN").string(), "--tolerances", list,
                                          "--json"};
    if (row.map) arguments.insert(arguments.end(), {"--projection", (directory.Path() / "P.PRM").string()});
    const std::set<std::string> files = FilesIn(directory.Path());
    const Result preview = Linebase(arguments);
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(FilesIn(directory.Path()), files) << "preview writes nothing";
    const Json report = Json::parse(preview.out);
    ASSERT_EQ(report["tolerances"].size(), row.tolerances.size());

    for (std::size_t t = 0; t < row.tolerances.size(); ++t) {
      SCOPED_TRACE("tolerance " + row.tolerances[t]);
      const FilterResult run =
          FilterRun(directory.Path(), row.map, row.tolerances[t], "OUT" + std::to_string(t));
      // takvur's deviations in the unit of the axes, the preview's in that
      // of the tolerance, a thousandth of it.
      const double scale = row.map ? 1000 : 1;
      const auto expect_same = [&](const Json& previewed, const Json& compared, const std::string& what) {
        EXPECT_EQ(previewed["kept"][t], compared["points_after"]) << what;
        if (compared["largest"].is_null()) {
          EXPECT_TRUE(previewed["largest"][t].is_null()) << what;
        } else {
          EXPECT_EQ(previewed["largest"][t].get<double>(), scale * compared["largest"].get<double>()) << what;
          EXPECT_EQ(previewed["largest_at"][t]["line"], compared["largest_at"]["line"]) << what;
          EXPECT_EQ(previewed["largest_at"][t]["point"], compared["largest_at"]["point"]) << what;
        }
      };
      ASSERT_EQ(report["codes"].size(), run.compare["codes"].size());
      for (std::size_t c = 0; c < report["codes"].size(); ++c) {
        const Json& code = report["codes"][c];
        EXPECT_EQ(code["code"], run.compare["codes"][c]["code"]);
        expect_same(code, run.compare["codes"][c], "code " + code["code"].dump());
      }
      expect_same(report["all"], run.compare["all"], "all");
      if (row.map) {
        EXPECT_EQ(report["all"]["written_as_read"][t], run.written_as_read);
      }
    }
    if (row.map) {
      // Where the projection does not hold, the line keeps all its points.
      EXPECT_EQ(report["all"]["written_as_read"].back(), 1);
    } else if (row.tolerances[0] == "0") {
      EXPECT_EQ(report["all"]["kept"][0], report["all"]["points"]) << "a tolerance of 0 keeps every point";
    }
  }
}

TEST(Preview, TellsEachCodeAtEachToleranceAsText) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "IN", SampleShapedBase());
  const Result text = Linebase({"preview", (directory.Path() / "IN").string(), "--tolerances", "0,1"});
  ASSERT_EQ(text.status, 0) << text.err;
  const Json report = Json::parse(
      Linebase({"preview", (directory.Path() / "IN").string(), "--tolerances", "0,1", "--json"}).out);
  const auto kept = [](const Json& entry, std::size_t t) {
    const double share = 100.0 * entry["kept"][t].get<double>() / entry["points"].get<double>();
    char cell[64];
    std::snprintf(cell, sizeof cell, "%lld (%.1f%%)", entry["kept"][t].get<long long>(), share);
    return std::string(cell);
  };
  for (const Json& code : report["codes"]) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", code["code"].get<double>());
    EXPECT_TRUE(HasRow(text.out, Words(std::string(number) + " " + code["kind"].get<std::string>() + " " +
                                       code["lines"].dump() + " " + code["points"].dump() + " " +
                                       kept(code, 0) + " " + kept(code, 1))))
        << text.out;
  }
  EXPECT_TRUE(
      HasRow(text.out, Words("all " + report["all"]["lines"].dump() + " " + report["all"]["points"].dump() +
                             " " + kept(report["all"], 0) + " " + kept(report["all"], 1))))
      << text.out;
  EXPECT_TRUE(HasRow(text.out, {"250", "copied", "-", "-"})) << "a copied line drops nothing: " << text.out;
}

TEST(Preview, RefusesWhatAFilterRunWouldNotTake) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "D", SampleShapedBase());
  testing_support::PutBase(directory.Path(), "M", MapBase());
  testing_support::WriteText(directory.Path() / "P.PRM", kParameters);
  testing_support::WriteText(directory.Path() / "BAD.PRM", "99\n6378\n6356\n");
  testing_support::BaseBuilder zero(false);
  zero.Line(5, {{0, 0}, {1, 1}}).Record(0.25, 2, 5);  // FirstPoint rounds to record 0
  testing_support::PutBase(directory.Path(), "Z", zero.Build());
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  static const Case kCases[] = {
      {{"preview", "@D"}, "preview needs --tolerances"},
      {{"preview", "@D", "--tolerances", "1,,2"}, "not \"\""},
      {{"preview", "@D", "--tolerances", "1;5"}, "--tolerances takes numbers"},
      {{"preview", "@D", "--tolerances", "1e99"}, "not \"1e99\""},  // beyond a single
      {{"preview", "@D", "--tolerances", "1", "--projection", "@P.PRM"}, "--projection is for map bases"},
      {{"preview", "@M", "--tolerances", "1"}, "give --projection FILE"},
      {{"preview", "@M", "--tolerances", "1", "--projection", "@NONE.PRM"}, "NONE.PRM"},
      {{"preview", "@M", "--tolerances", "1", "--projection", "@BAD.PRM"},
       "takvur refuses the projection parameter file"},
      {{"preview", "@Z", "--tolerances", "1"}, "line 2 of"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.message);
    ExpectRefused(directory.Path(), row.arguments, row.message);
  }
}

}  // namespace
}  // namespace linebase_test
