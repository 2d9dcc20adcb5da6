// info: the figures of a sound base, every inconsistency of a damaged one,
// the variant told from the files, and dump's text of lines and points.

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <nlohmann/json.hpp>

#include <charconv>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

// Overwrites bytes in place and never grows the buffer, so the whole encoded single must already
// fit at the offset. The tests use it to damage a header field after the builder has finished,
// leaving everything else as built.
void SetSingle(Bytes& bytes, std::size_t offset, double value) {
  const Bytes encoded = testing_support::MbfSingle(value);
  std::copy(encoded.begin(), encoded.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

TEST(Info, ReportsEveryInconsistencyOfADamagedBase) {
  TempDirectory directory;
  testing_support::BaseBuilder builder(false);
  builder
      .Line(5, {{1, 1}, {2, 2}, {3, 3}})  // line 1: records 6-8, sound
      .Record(0, 3, 12)                   // line 2: a point number not above 0
      .Record(9, 7, 12)                   // line 3: LastPoint < FirstPoint
      .Record(7, 50, 450)                 // line 4: past the end (the file ends at record 9)
      .Record(2, 3, 250)                  // line 5: in the records of the control points
      .Points({{9, 9}})                   // record 9, in no line
      .LineCount(7);                      // two more lines than the index holds
  BaseBytes base = builder.Build();
  // Patched after Build, so that only this field is false while the records and the rest of the
  // header stay as the builder wrote them.
  SetSingle(base.index, 8, 100);  // PointRecordsUsed beyond the file's 9 records
  testing_support::PutBase(directory.Path(), "DAMAGED", base);

  const Result result = Linebase({"info", (directory.Path() / "DAMAGED").string()});
  // Damage is something info reports, not a failure: the status stays 0 and the findings are in
  // the ordinary output.
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string& out = result.out;

  struct Finding {
    const char* what;
    const char* detail;
  };
  static const Finding kFindings[] = {
      {"past the end of the point file", "1 line (4)"},  {"point number not above 0", "1 line (2)"},
      {"LastPoint < FirstPoint - 1", "1 line (3)"},      {"starts in point records 1-5", "1 line (5)"},
      {"PointRecordsUsed 100 lies beyond", "9 records"}, {"LineCount 7 claims more lines", "5 line records"},
  };
  for (const Finding& finding : kFindings) {
    SCOPED_TRACE(finding.what);
    const std::string line = LineWith(out, finding.what);
    // LineWith gives an empty string when no line matches, so a finding that is absent stops the
    // test here with the whole report shown.
    ASSERT_NE(line, "") << out;
    EXPECT_NE(line.find(finding.detail), std::string::npos) << line;
  }
  // The table proves only that the six findings are present; the exact count makes a seventh, or
  // one reported twice, fail as well.
  EXPECT_EQ(LineWith(out, "inconsistencies"), "inconsistencies 6");
  // Points as the filters read them: 3 + 0 + 0 + records 7-9 + records 2-3.
  EXPECT_NE(LineWith(out, "lines ").find("5 lines with 8 points"), std::string::npos) << out;
  // The columns are code, kind, lines and points. Code 12 has two lines but no points, since both
  // its ranges are unusable; code 450 claims records 7 to 50 and is counted only as far as record
  // 9, which gives 3.
  EXPECT_TRUE(HasRow(out, {"5", "whole-line", "1", "3"})) << out;
  EXPECT_TRUE(HasRow(out, {"12", "whole-line", "2", "0"})) << out;
  EXPECT_TRUE(HasRow(out, {"250", "copied", "1", "2"})) << out;
  EXPECT_TRUE(HasRow(out, {"450", "piece", "1", "3"})) << out;
}

// Covers a code used by two lines (5, with 2 + 1 points), a closed ring under 450 and a line
// without any points under 600, which together give 4 lines and 7 points.
TEST(Info, FiguresOfASoundBase) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "MAP",
                           CanonicalBase(true, {{5, {{39.5, -75.25}, {40.25, -74.5}}, 1, 2},
                                                {450, {{39, -75}, {39, -74}, {38.5, -74.5}, {39, -75}}},
                                                {5, {{41, -76}}},
                                                {600, {}}}));
  const Result result = Linebase({"info", (directory.Path() / "MAP").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string& out = result.out;
  EXPECT_NE(LineWith(out, "variant").find("map"), std::string::npos) << out;
  EXPECT_NE(LineWith(out, "lines ").find("4 lines with 7 points"), std::string::npos) << out;
  EXPECT_TRUE(HasRow(out, {"5", "whole-line", "2", "3"})) << out;
  EXPECT_TRUE(HasRow(out, {"450", "piece", "1", "4"})) << out;
  EXPECT_TRUE(HasRow(out, {"600", "copied", "1", "0"})) << out;
  // The same sums again by kind. Each kind has just one code in this base, so the figures equal
  // those of the code rows above.
  EXPECT_TRUE(HasRow(out, {"whole-line", "2", "3"})) << out;
  EXPECT_TRUE(HasRow(out, {"piece", "1", "4"})) << out;
  EXPECT_TRUE(HasRow(out, {"copied", "1", "0"})) << out;
  // The limits come from different lines: 38.5 and -74 from the ring, 41 and -76 from the single
  // point. The control point at latitude 1.5 lies far outside, so counting the leading records as
  // line points would show here.
  EXPECT_NE(LineWith(out, "bounding box").find("latitude 38.5 .. 41, longitude -76 .. -74"),
            std::string::npos)
      << out;
  // The helper's header block (a0 a1 ...) and first control point.
  EXPECT_NE(LineWith(out, "header block").find("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"), std::string::npos) << out;
  EXPECT_NE(LineWith(out, "control points").find("latitude 1.5, longitude -2.25"), std::string::npos) << out;
  EXPECT_EQ(LineWith(out, "inconsistencies"), "inconsistencies none");
  EXPECT_NE(LineWith(out, "without points").find("1 line"), std::string::npos) << out;
  // The base named by one of its files is the same base.
  for (const char* file : {"MAP.NDX", "MAP.LSF"}) {
    const Result by_file = Linebase({"info", (directory.Path() / file).string()});
    // Comparing the whole report also proves that the base is shown under the same name whichever
    // file was given.
    EXPECT_EQ(by_file.out, out) << file;
  }
}

// What a filter run that did not finish leaves beside a base.
TEST(Info, MentionsPartialFilesLeftBesideTheBase) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "B", CanonicalBase(false, {{5, {{1, 1}, {2, 2}}}}));
  const std::string base = (directory.Path() / "B").string();
  // A run before the partial file exists shows that the word is absent by itself, so the note
  // found later can come only from the file written next.
  EXPECT_EQ(LineWith(Linebase({"info", base}).out, "partial"), "");
  testing_support::WriteText(directory.Path() / "B.LSF.partial", "points of a run killed");
  const Result result = Linebase({"info", base});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string note = LineWith(result.out, "partial files");
  // rfind with position 0 tests for a prefix: the line must begin with "note". The leftover file
  // is mentioned but is not counted as an inconsistency, as the last check confirms.
  EXPECT_EQ(note.rfind("note", 0), 0u) << result.out;
  EXPECT_NE(note.find(base + ".LSF.partial"), std::string::npos) << note;
  EXPECT_EQ(note.find(base + ".NDX.partial"), std::string::npos) << note;
  EXPECT_EQ(LineWith(result.out, "inconsistencies"), "inconsistencies none");
}

struct VariantCase {
  // More than a label: the row called "nothing tells" is recognised by this text and gets two
  // extra points, so renaming it here alone would change what it tests.
  const char* name;
  bool map;
  std::size_t points;  // line points after the 5 leading records
  double used;         // PointRecordsUsed written, or < 0 for the true one
  std::vector<std::string> options;
  const char* expected;  // in the variant line, or in the error
};

TEST(Info, TellsTheVariantFromTheFiles) {
  // With 3 line points there are 5 + 3 = 8 records; 8 of 8 bytes are also 4 of 16, so the size
  // alone does not decide and another figure must. With 2 points the 7 records of 8 bytes make 56
  // bytes, which is no multiple of 16. In "nothing tells" the line ends at record 6 of 8, which
  // matches neither 8 nor 4, and 77 matches neither too.
  static const VariantCase kCases[] = {
      {"drawing base of an odd number of records", false, 2, -1, {}, "drawing: 8-byte"},
      {"drawing base of an even number of records", false, 3, -1, {}, "PointRecordsUsed counts 8-byte"},
      {"map base", true, 3, -1, {}, "PointRecordsUsed counts 16-byte"},
      {"map base with a damaged PointRecordsUsed", true, 3, 77, {}, "the last line ends at the last 16-byte"},
      {"drawing base with a damaged PointRecordsUsed",
       false,
       3,
       77,
       {},
       "the last line ends at the last 8-byte"},
      {"forced by --map", false, 3, 77, {"--map"}, "given by --map"},
      {"nothing tells", false, 1, 77, {}, "cannot tell whether"},
  };
  for (const VariantCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    testing_support::BaseBuilder builder(row.map);
    std::vector<std::array<double, 2>> points;
    for (std::size_t i = 0; i < row.points; ++i) points.push_back({static_cast<double>(i), 1});
    builder.Line(5, points);
    // One record more in "nothing tells", so that the file has a whole
    // number of 16-byte records and neither number matches.
    if (std::string(row.name) == "nothing tells") builder.Points({{0, 0}, {0, 0}});
    BaseBytes base = builder.Build();
    if (row.used >= 0) SetSingle(base.index, 8, row.used);
    testing_support::PutBase(directory.Path(), "B", base);
    std::vector<std::string> arguments = {"info", (directory.Path() / "B").string()};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const Result result = Linebase(arguments);
    // The expected text also chooses the branch: this one phrase belongs to a run that fails with
    // status 1 and is looked for in the errors, the others in the variant line of a successful
    // report.
    if (std::string(row.expected) == "cannot tell whether") {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find(row.expected), std::string::npos) << result.err;
    } else {
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_NE(LineWith(result.out, "variant").find(row.expected), std::string::npos) << result.out;
    }
  }
}

TEST(Info, CreatesNothingForAMissingBase) {
  TempDirectory directory;
  // Only the index exists for HALF, so its case gets past the check for the .NDX file and must
  // fail on the .LSF file.
  testing_support::WriteText(directory.Path() / "HALF.NDX", std::string(20, '\0'));
  struct Missing {
    const char* base;
    const char* message;
  };
  static const Missing kCases[] = {
      {"NONE", "NONE.NDX does not exist"},
      {"HALF", "HALF.LSF does not exist"},
  };
  for (const Missing& row : kCases) {
    SCOPED_TRACE(row.base);
    const Result result = Linebase({"info", (directory.Path() / row.base).string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    // Checked after each run: info must leave neither an empty file for NONE nor the absent half
    // of HALF behind.
    EXPECT_EQ(FilesIn(directory.Path()), std::set<std::string>{"HALF.NDX"});
  }
}

// Reads without regard to the locale and ignores the error code: text that is no number gives 0,
// which differs from the nonzero values expected by the callers. Parsing straight to T avoids
// rounding twice for floats.
template <typename T>
T Parse(const std::string& text) {
  T value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A single's value as the double the base helper takes (it stores it exactly).
double F(float value) { return static_cast<double>(value); }

TEST(Dump, LinesOfTheRangeWithTheirPointsAsStored) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "D",
                           CanonicalBase(false, {{5, {{0.5, 0.25}}},
                                                 {12, {{F(1.1f), F(-2.2f)}, {F(3.3f), F(4.4f)}}, 7, 8},
                                                 {250, {{5, 5}}}}));
  // The range is inclusive at both ends, so 2-2 selects one line. Its neighbours exist in the
  // base, which gives the two checks for their absence a meaning.
  const Result result = Linebase({"dump", (directory.Path() / "D").string(), "--lines", "2-2"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(LineWith(result.out, "line 1:"), "");
  EXPECT_EQ(LineWith(result.out, "line 3:"), "");
  const std::string record = LineWith(result.out, "line 2:");
  EXPECT_NE(record.find("code 12, aux1 7, aux2 8, FirstPoint 7, LastPoint 8, 2 points"), std::string::npos)
      << result.out;
  // The points follow their record: number, x, y, reading back as the
  // singles stored.
  std::istringstream lines(result.out.substr(result.out.find(record) + record.size() + 1));
  const float expected[2][2] = {{1.1f, -2.2f}, {3.3f, 4.4f}};
  for (int k = 0; k < 2; ++k) {
    std::string line;
    std::getline(lines, line);
    const std::vector<std::string> words = Words(line);
    ASSERT_EQ(words.size(), 3u) << line;
    // Points are numbered from 1 within their line, not by their records, which are 7 and 8 here.
    EXPECT_EQ(words[0], std::to_string(k + 1));
    EXPECT_EQ(Parse<float>(words[1]), expected[k][0]) << line;
    EXPECT_EQ(Parse<float>(words[2]), expected[k][1]) << line;
  }
}

TEST(Dump, MapPointsLatitudeFirstAtFullPrecision) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "M",
                           CanonicalBase(true, {{5, {{39.1234567890123, -75.9876543210987}}}}));
  const Result result = Linebase({"dump", (directory.Path() / "M").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  std::vector<std::string> words;
  while (std::getline(lines, line)) {
    // The blank after the 1 keeps out numbers that merely begin with 1. The base has a single line
    // with a single point, so no later row replaces the one wanted.
    if (line.rfind("1 ", 0) == 0) words = Words(line);
  }
  ASSERT_EQ(words.size(), 3u) << result.out;
  EXPECT_EQ(Parse<double>(words[1]), 39.1234567890123);
  EXPECT_EQ(Parse<double>(words[2]), -75.9876543210987);
}

// The steps between neighbouring points: within a line, within each ring
// of a piece-code line (not from one ring to the next), repeated points
// left out.
TEST(Info, TellsTheSpacingOfNeighbouringPoints) {
  TempDirectory directory;
  // Joining the two rings would add a step of about 70.7 from (0, 0) to (50, 50), making ten steps
  // and moving the median from 2 to about 2.41.
  const std::vector<TestLine> lines = {
      {5, {{0, 0}, {3, 4}, {3, 4}, {3, 5}}},                                  // 5, (0), 1
      {450, {{0, 0}, {2, 0}, {2, 2}, {0, 0}, {50, 50}, {50, 52}, {50, 50}}},  // 2, 2, sqrt 8; 2, 2
      {250, {{10, 10}, {10, 16}, {10, 26}}},                                  // 6, 10
      {12, {{7, 7}}},                                                         // no step
  };
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, lines));
  // 1, 2, 2, 2, 2, 2.83, 5, 6, 10: the median the fifth, the 90th
  // percentile the ninth (9 in 10 of the 9 steps are no longer).
  const Result text = Linebase({"info", (directory.Path() / "D").string()});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(
      LineWith(text.out, "spacing"),
      "spacing         of neighbouring points: median 2, 90th percentile 10 (9 steps, in the unit of the "
      "drawing)");

  // A map base in metres on WGS 84, as GeographicLib measures: steps along
  // a meridian and a parallel, and an even count, whose median is the mean
  // of the two middle ones.
  const std::vector<TestLine> map = {
      {5, {{60, 10}, {60.01, 10}, {60.01, 10.05}, {60.01, 10.2}, {60.05, 10.2}}}};
  testing_support::PutBase(directory.Path(), "M", CanonicalBase(true, map));
  const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
  std::vector<double> steps;
  for (std::size_t k = 0; k + 1 < map[0].points.size(); ++k) {
    double metres = 0;
    wgs84.Inverse(map[0].points[k][0], map[0].points[k][1], map[0].points[k + 1][0], map[0].points[k + 1][1],
                  metres);
    steps.push_back(metres);
  }
  // Sorted, the steps are about 1.1, 2.8, 4.5 and 8.4 km. The median is the mean of the middle
  // two, about 3.6 km, and nine tenths of 4 steps is 3.6, rounded up to the fourth.
  std::sort(steps.begin(), steps.end());
  const Result json = Linebase({"info", (directory.Path() / "M").string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json spacing = nlohmann::json::parse(json.out)["spacing"];
  EXPECT_EQ(spacing["steps"], 4);
  EXPECT_NEAR(spacing["median"].get<double>(), (steps[1] + steps[2]) / 2, 1e-6);
  EXPECT_NEAR(spacing["percentile_90"].get<double>(), steps[3], 1e-6);
  EXPECT_EQ(spacing["unit"], "metre on WGS 84 geodesics");
}

// info --json holds what the text tells: the same counts, codes, box and
// findings, for a sound base and a damaged one.
TEST(Info, JsonHoldsTheFindingsOfTheText) {
  TempDirectory directory;
  testing_support::BaseBuilder builder(true);
  // The third record starts at point 0 and the header claims 4 lines where the index holds 3,
  // which makes two findings for M; D is sound and takes the other branch below.
  builder.Line(5, {{40, -75}, {40.5, -74}, {41, -76}}).Line(450, {{10, 20}}).Record(0, 3, 12).LineCount(4);
  testing_support::PutBase(directory.Path(), "M", builder.Build());
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, {{5, {{1, 2}, {3, 4.5}}}, {250, {}}}));
  for (const char* base : {"M", "D"}) {
    SCOPED_TRACE(base);
    const std::string path = (directory.Path() / base).string();
    const Result text = Linebase({"info", path});
    const Result json = Linebase({"info", path, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json info = nlohmann::json::parse(json.out);
    const bool map = info["variant"] == "map";
    EXPECT_EQ(info["base"], path);
    EXPECT_NE(
        LineWith(text.out, "lines ").find(info["lines"].dump() + " lines with " + info["points"].dump()),
        std::string::npos)
        << text.out;
    for (const nlohmann::json& code : info["codes"]) {
      char number[32];
      // The code is a JSON number that may carry a fraction part; %g writes 450.0 as 450, the form
      // the text table uses.
      std::snprintf(number, sizeof number, "%g", code["code"].get<double>());
      EXPECT_TRUE(HasRow(text.out, {number, code["kind"], code["lines"].dump(), code["points"].dump()}))
          << text.out;
    }
    const nlohmann::json& box = info["bounding_box"];
    // to_chars without a precision gives the shortest digits that read back as the same double,
    // and the text report is expected to print its limits in that form.
    const auto shortest = [](double value) {
      char digits[64];
      const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
      return std::string(digits, end);
    };
    const std::string x = map ? "longitude" : "x", y = map ? "latitude" : "y";
    EXPECT_NE(text.out.find(x + " " + shortest(box[x][0]) + " .. " + shortest(box[x][1])), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(y + " " + shortest(box[y][0]) + " .. " + shortest(box[y][1])), std::string::npos)
        << text.out;
    const nlohmann::json& inconsistencies = info["inconsistencies"];
    if (inconsistencies.empty()) {
      EXPECT_EQ(LineWith(text.out, "inconsistencies"), "inconsistencies none");
    } else {
      // Equal counts, together with each JSON finding being present as a list item, keep either
      // form from holding a finding that the other leaves out.
      EXPECT_EQ(LineWith(text.out, "inconsistencies"),
                "inconsistencies " + std::to_string(inconsistencies.size()));
      for (const nlohmann::json& line : inconsistencies) {
        EXPECT_TRUE(HasLineContaining(text.out, "  - " + line.get<std::string>())) << line;
      }
    }
    for (const nlohmann::json& note : info["notes"]) {
      EXPECT_EQ(LineWith(text.out, note.get<std::string>()).rfind("note", 0), 0u) << note;
    }
  }
  const nlohmann::json damaged =
      nlohmann::json::parse(Linebase({"info", (directory.Path() / "M").string(), "--json"}).out);
  EXPECT_EQ(damaged["inconsistencies"].size(), 2u) << damaged.dump(2);  // line 3 skipped, LineCount beyond
  // The header value is given as stored, 4, although the index holds only 3 line records.
  EXPECT_EQ(damaged["index_header"]["LineCount"], 4.0);
  EXPECT_EQ(damaged["control_points"][0]["latitude"], 1.5);
}

}  // namespace
}  // namespace linebase_test
