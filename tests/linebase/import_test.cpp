// Import of GeoJSON as other tools write it: each kind of geometry, the code
// from a property or an option, positions with a height, documents that are
// a single feature or a bare geometry; and CSV with its columns in another
// order. The expected bases are built byte by byte by the test helper.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

// One import from a real file on disk. The cases differ only in data; ExpectImported runs them and
// compares the base and both outputs.
struct ImportCase {
  const char* name;
  // With its dot, appended to "in". Both .geojson and .json are read as GeoJSON here.
  const char* extension;
  std::vector<std::string> options;
  const char* text;
  // Has to match --map or --drawing in options; the two are written separately in each case.
  bool map;
  std::vector<TestLine> expected;  // points as stored
  // May be just a piece of the message, such as "more than two coordinates", unlike report, which
  // is written out to its line end.
  const char* warning;             // expected on err, or empty
  // The default lets the cases without geometries of several parts leave it out.
  const char* report = "";         // expected on out, "{IN}" standing for the input
};

// What the less obvious cases fix: a code nested deeper in the properties (99) is not taken, and
// the code may come after the geometry (7). --code 33 only fills in for a feature without a code,
// so the one with code 8 keeps it. A LineString of code 450 stays open with its 2 points, as
// closing concerns parts and rings only. CSV columns are found by their names in either case of
// letters, line values may be text such as a and b, and a leading # row is passed over.
const std::vector<ImportCase>& Cases() {
  // Built once at the first call; the reference returned stays valid until the program ends.
  static const std::vector<ImportCase> cases = {
      {"LineString with its code",
       ".geojson",
       {"--drawing"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":5,"name":"a"},"geometry":{"type":"LineString","coordinates":[[0,0],[1,2],[3,-4]]}}]})",
       false,
       {{5, {{0, 0}, {1, 2}, {3, -4}}}},
       ""},
      {"MultiLineString: a line a part",
       ".geojson",
       {"--drawing"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":12,"aux1":3,"aux2":4},"geometry":{"type":"MultiLineString","coordinates":[[[0,0],[1,1]],[[5,5],[6,6],[7,5]]]}}]})",
       false,
       {{12, {{0, 0}, {1, 1}}, 3, 4}, {12, {{5, 5}, {6, 6}, {7, 5}}, 3, 4}},
       "",
       "{IN}: 2 parts of 1 MultiLineString or polygon became 2 lines, a line a part\n"},
      {"Polygon with a hole: a line a ring",
       ".geojson",
       {"--drawing"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":12},"geometry":{"type":"Polygon","coordinates":[
             [[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[3,2],[3,3],[2,2]]]}}]})",
       false,
       {{12, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, {12, {{2, 2}, {3, 2}, {3, 3}, {2, 2}}}},
       "",
       "{IN}: 2 parts of 1 MultiLineString or polygon became 2 lines, a line a part\n"},
      {"MultiPolygon: every ring of every polygon",
       ".geojson",
       {"--drawing"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":251},"geometry":{"type":"MultiPolygon","coordinates":[
             [[[0,0],[1,0],[1,1],[0,0]],[[0.25,0.25],[0.5,0.25],[0.5,0.5],[0.25,0.25]]],
             [[[5,5],[6,5],[6,6],[5,5]]]]}}]})",
       false,
       {{251, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {251, {{0.25, 0.25}, {0.5, 0.25}, {0.5, 0.5}, {0.25, 0.25}}},
        {251, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}}},
       "",
       "{IN}: 3 parts of 1 MultiLineString or polygon became 3 lines, a line a part\n"},
      {"Point and null geometry",
       ".geojson",
       {"--drawing"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":250},"geometry":{"type":"Point","coordinates":[4,5]}},
           {"type":"Feature","properties":{"code":251},"geometry":null}]})",
       false,
       {{250, {{4, 5}}}, {251, {}}},
       ""},
      {"members in any order, unknown members skipped",
       ".geojson",
       {"--drawing"},
       R"({"features":[{"geometry":{"coordinates":[[1,1],[2,2]],"bbox":[1,1,2,2],"type":"LineString"},
           "id":"x","properties":{"extra":{"nested":[1,2,{"code":99}]},"code":7},"type":"Feature"}],
           "crs":{"type":"name","properties":{"name":"x"}},"type":"FeatureCollection"})",
       false,
       {{7, {{1, 1}, {2, 2}}}},
       ""},
      {"a feature's own coordinates and geometries are not read",
       ".geojson",
       {"--drawing"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","coordinates":[{"x":1}],"geometries":[],"properties":{"code":5},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
       false,
       {{5, {{1, 2}}}},
       ""},
      {"code from --code-field, given as text",
       ".geojson",
       {"--drawing", "--code-field", "KIND"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"KIND":"450","code":1},"geometry":{"type":"LineString","coordinates":[[0,0],[1,0]]}}]})",
       false,
       {{450, {{0, 0}, {1, 0}}}},
       ""},
      {"--code for a feature without a code",
       ".geojson",
       {"--drawing", "--code", "33"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":null,"geometry":{"type":"LineString","coordinates":[[0,0],[1,0]]}},
           {"type":"Feature","properties":{"code":8},"geometry":{"type":"LineString","coordinates":[[2,0],[3,0]]}}]})",
       false,
       {{33, {{0, 0}, {1, 0}}}, {8, {{2, 0}, {3, 0}}}},
       ""},
      {"a height is dropped, with a warning",
       ".geojson",
       {"--drawing"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":5},"geometry":{"type":"LineString","coordinates":[[0,0,100],[1,1,200]]}}]})",
       false,
       {{5, {{0, 0}, {1, 1}}}},
       "more than two coordinates"},
      {"a single Feature",
       ".geojson",
       {"--drawing"},
       R"({"type":"Feature","properties":{"code":6},"geometry":{"type":"LineString","coordinates":[[0,1],[2,3]]}})",
       false,
       {{6, {{0, 1}, {2, 3}}}},
       ""},
      {"a bare geometry with --code",
       ".json",
       {"--drawing", "--code", "9"},
       R"({"type":"LineString","coordinates":[[0,1],[2,3],[4,5]]})",
       false,
       {{9, {{0, 1}, {2, 3}, {4, 5}}}},
       ""},
      {"map base: [longitude, latitude] stored latitude first",
       ".geojson",
       {"--map"},
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":5},"geometry":{"type":"LineString","coordinates":[[-75.25,39.5],[-75.125,39.75]]}}]})",
       true,
       {{5, {{39.5, -75.25}, {39.75, -75.125}}}},
       ""},
      {"CSV with columns in another order, quotes, no point column",
       ".csv",
       {"--drawing"},
       "Y,X,Code,Line,name\n"
       "2,1,5,a,\"first, line\"\n"
       "4,3,5,a,\"first, line\"\n"
       "0,0,12,b,\"the \"\"second\"\"\"\r\n"
       "1,1,12,b,x\n",
       false,
       {{5, {{1, 2}, {3, 4}}}, {12, {{0, 0}, {1, 1}}}},
       ""},
      // RFC 4180: a line end within quotes belongs to the field; rows end
      // at LF, CR LF or a lone CR.
      {"CSV with line breaks in quoted fields",
       ".csv",
       {"--drawing"},
       "line,code,x,y,note\n"
       "1,5,0,0,\"two\nlines\"\n"
       "1,5,1,1,\"three\r\nlines, \"\"quoted\"\"\rtoo\"\n"
       "2,12,2,2,\n",
       false,
       {{5, {{0, 0}, {1, 1}}}, {12, {{2, 2}}}},
       ""},
      {"CSV with CR line ends",
       ".csv",
       {"--drawing"},
       "# linebase drawing base OLD\rline,code,x,y\r1,5,0,0\r1,5,1,1\r2,12,2,2",
       false,
       {{5, {{0, 0}, {1, 1}}}, {12, {{2, 2}}}},
       ""},
      {"CSV of a map base with lon and lat columns and --code",
       ".csv",
       {"--map", "--code", "250"},
       "line,lon,lat\n1,-75.5,39.25\n1,-75.25,39.5\n",
       true,
       {{250, {{39.25, -75.5}, {39.5, -75.25}}}},
       ""},
  };
  return cases;
}

// Runs the cases one by one through the same helper, so a new geometry or layout is covered by
// adding a case.
TEST(Import, EachGeometryAndLayoutGivesTheExpectedLines) {
  for (const ImportCase& row : Cases()) {
    // Puts the name of the case into each failure message, which otherwise would show only the
    // shared line of the loop.
    SCOPED_TRACE(row.name);
    // A directory for each case, so that BASE from one import is never there when the next one
    // starts.
    TempDirectory directory;
    const fs::path in = directory.Path() / (std::string("in") + row.extension);
    testing_support::WriteText(in, row.text);
    // Zero header block and control points: nothing gave them.
    ExpectImported(directory.Path(), in, row.options, row.warning, row.map, row.expected, row.report);
  }
}

// Shows that the options win over the header block and control points the file brings along. The
// collection has no features, so the written base holds nothing but those values.
TEST(Import, HeaderBlockAndControlPointsFromTheOptions) {
  TempDirectory directory;
  // The values in the file, all ff and all 9, differ from those of the options, so a base that
  // took them from the file would fail the comparison.
  const fs::path in = directory.Path() / "in.geojson";
  // The file carries its own; the options win.
  testing_support::WriteText(in, R"({"type":"FeatureCollection",
      "linebase":{"variant":"map","header_block":"ffffffffffffffffffffffffffffffff","control_points":[[9,9],[9,9],[9,9],[9,9]]},
      "features":[]})");
  // The control points are four pairs with the longitude first: -2.25,1.5 is the first and -9,6
  // the fourth, which is 4 times the first.
  const Result result =
      Linebase({"import", in.string(), (directory.Path() / "BASE").string(), "--map", "--header-block",
                "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf", "--control-points", "-2.25,1.5,-4.5,3,-6.75,4.5,-9,6"});
  // Without a finished base the comparisons below would mean nothing, so a failure stops here and
  // shows the error text.
  ASSERT_EQ(result.status, 0) << result.err;
  // The helper's base has exactly this header block and these control
  // points (latitude 1.5 i, longitude -2.25 i), and no lines.
  const BaseBytes expected = CanonicalBase(true, {});
  // Reads both files of the base back as raw bytes, so that the comparison does not depend on the
  // program's own reader.
  const BaseBytes written = testing_support::GetBase(directory.Path(), "BASE");
  EXPECT_EQ(written.index, expected.index);
  EXPECT_EQ(written.points, expected.points);
}

TEST(Import, GeoJsonOfAGisToolTheOlderFirstFeatureTheOwnLinebaseFieldTheLineOrder) {
  // As ogr2ogr -f GeoJSON writes an older GeoPackage export of a drawing base
  // (its first feature the base's fields), with its features out of order,
  // and a feature whose own linebase property is a name.
  constexpr char kFromGis[] = R"({"type": "FeatureCollection", "name": "COAST", "features": [
{"type": "Feature", "properties": {"line": 0, "code": null, "aux1": null, "aux2": null, "linebase": "drawing 0102030405060708 1 2 3 4.5 5 6 7 -8"}, "geometry": null},
{"type": "Feature", "properties": {"line": 2, "code": 12.0, "aux1": 0.0, "aux2": 0.0, "linebase": "river Ina"}, "geometry": {"type": "LineString", "coordinates": [[3.0, 3.0], [4.0, 4.0]]}},
{"type": "Feature", "properties": {"line": 1, "code": 5.0, "aux1": 1.0, "aux2": 7.0, "linebase": null}, "geometry": {"type": "LineString", "coordinates": [[1.0, 1.0], [2.0, 2.0]]}},
{"type": "Feature", "properties": {"line": 0, "code": 6.0, "aux1": 0.0, "aux2": 0.0, "linebase": "river Tana"}, "geometry": null}
]})";
  TempDirectory directory;
  const fs::path in = directory.Path() / "from-gis.geojson";
  testing_support::WriteText(in, kFromGis);
  // What an import killed while it put the lines in order left behind.
  testing_support::WriteText(directory.Path() / "BASE.LSF.unordered.partial", "points of a killed run");
  const Result result = Linebase({"import", in.string(), (directory.Path() / "BASE").string(), "--drawing"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Nothing is said of a missing header block or control points, because the first feature
  // supplied both.
  EXPECT_EQ(result.err, "");
  // The names are collected and sorted, since a directory iterator gives them in no fixed order.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // The leftover file of the killed run must be gone as well, and no new temporary file may stay
  // in its place.
  EXPECT_EQ(names, (std::vector<std::string>{"BASE.LSF", "BASE.NDX", "from-gis.geojson"}));
  const std::vector<TestLine> expected = {{6, {}}, {5, {{1, 1}, {2, 2}}, 1, 7}, {12, {{3, 3}, {4, 4}}}};
  // The notice about the order comes first and names both the input and the base; the usual
  // closing line of the import follows it.
  EXPECT_EQ(result.out, in.string() +
                            ": the features came out of the order of their field line; the lines of " +
                            (directory.Path() / "BASE").string() + " are in that order\n" +
                            ImportedLine((directory.Path() / "BASE").string(), in.string(), expected));
  const BaseBytes written = testing_support::GetBase(directory.Path(), "BASE");
  // Gives the expected lines, but with the helper's own header block and control points. The index
  // can therefore be compared whole, the points file only after its leading part.
  const BaseBytes lines = CanonicalBase(false, expected);
  EXPECT_EQ(written.index, lines.index);
  // The start of the points file as the first feature states it: 8 bytes of header block, then 8
  // control values of 4 bytes each, 40 bytes in all.
  Bytes leading = {1, 2, 3, 4, 5, 6, 7, 8};
  // The same order as in the text of the feature, 1 2 3 4.5 5 6 7 -8, each value as a single in
  // Microsoft Binary Format.
  for (const double value : {1.0, 2.0, 3.0, 4.5, 5.0, 6.0, 7.0, -8.0}) {
    testing_support::Append(leading, testing_support::MbfSingle(value));
  }
  // Fatal, because the ranges below are cut at byte 40 of both files and are comparable only if
  // the sizes agree.
  ASSERT_EQ(written.points.size(), lines.points.size());
  EXPECT_EQ(Bytes(written.points.begin(), written.points.begin() + 40), leading);
  // After the first 40 bytes the two files must agree to the end, which checks the points of the
  // lines in their new order.
  EXPECT_EQ(Bytes(written.points.begin() + 40, written.points.end()),
            Bytes(lines.points.begin() + 40, lines.points.end()));
}

// Goes through the four combinations of the two options. The notice names only what is missing,
// and is absent when both are given.
TEST(Import, AHeaderBlockOrControlPointsNotGivenAreSaidToBeZero) {
  struct Case {
    std::vector<std::string> options;
    const char* said;  // after "linebase: IN carries "; empty: nothing said
  };
  // The wording follows the case: "has them zero" when control points are missing, "has it zero"
  // when only the header block is. The option suggested is the one that was left out.
  const Case kCases[] = {
      {{},
       "no header block and no control points of a line data base (as linebase export writes them): {BASE} "
       "has them zero (--header-block and --control-points give them)\n"},
      {{"--header-block", "0102030405060708"},
       "no control points of a line data base (as linebase export writes them): {BASE} has them zero "
       "(--control-points gives them)\n"},
      {{"--control-points", "1,2,3,4,5,6,7,8"},
       "no header block of a line data base (as linebase export writes them): {BASE} has it zero "
       "(--header-block "
       "gives it)\n"},
      {{"--header-block", "0102030405060708", "--control-points", "1,2,3,4,5,6,7,8"}, ""},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.said);
    TempDirectory directory;
    const fs::path in = directory.Path() / "in.csv";
    // The smallest input that imports, one line of one point, so that only the options make a
    // difference between the cases.
    testing_support::WriteText(in, "line,code,x,y\n1,5,0,0\n");
    const std::string base = (directory.Path() / "BASE").string();
    std::vector<std::string> arguments = {"import", in.string(), base, "--drawing"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const Result result = Linebase(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    // A copy as a std::string, because the placeholder is replaced by a path known only at run
    // time.
    std::string said = row.said;
    // 6 is the length of "{BASE}". The case with nothing to say has no placeholder, and the check
    // against npos keeps replace from being called with a position outside the text.
    if (const std::size_t at = said.find("{BASE}"); at != std::string::npos) said.replace(at, 6, base);
    // For the empty case standard error must be empty altogether, without even the opening words.
    EXPECT_EQ(result.err, said.empty() ? "" : "linebase: " + in.string() + " carries " + said);
  }
}

// The old base has 2 lines with 6 points, the new one a single point, so anything kept from the
// old files would show in the index or in the size of the points file.
TEST(Import, OverwriteReplacesALongerBaseWhole) {
  TempDirectory directory;
  testing_support::PutBase(
      directory.Path(), "BASE",
      CanonicalBase(false, {{5, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}}, {6, {{1, 1}, {2, 2}}}}));
  const fs::path in = directory.Path() / "in.csv";
  testing_support::WriteText(in, "line,code,x,y\n1,7,0.5,0.25\n");
  // The base is named by its index file, BASE.NDX, and the import still writes the pair called
  // BASE.
  const Result result =
      Linebase({"import", in.string(), (directory.Path() / "BASE.NDX").string(), "--drawing", "--overwrite"});
  ASSERT_EQ(result.status, 0) << result.err;
  const BaseBytes written = testing_support::GetBase(directory.Path(), "BASE");
  const BaseBytes expected = CanonicalBase(false, {{7, {{0.5, 0.25}}}});
  EXPECT_EQ(written.index, expected.index);
  // Only the size is compared: the helper fills in a header block and control points, while this
  // import got none and leaves them zero, so the bytes differ at the start.
  EXPECT_EQ(written.points.size(), expected.points.size());
  // A set, so the order of listing does not matter. Replacing the base must leave no second copy
  // or temporary file.
  EXPECT_EQ(FilesIn(directory.Path()), (std::set<std::string>{"BASE.NDX", "BASE.LSF", "in.csv"}));
}

}  // namespace
}  // namespace linebase_test
