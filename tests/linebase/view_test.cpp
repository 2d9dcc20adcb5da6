// The page of linebase view as data: the points on their grid, the strokes
// (a piece-code line ring by ring), the levels of detail, the kept points and
// the matching of the lines, compare's report; and what the command refuses.
// The page in a browser is tested by tests/browser.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <numbers>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Each digit adds 6 bits, and four digits give 24 bits, taken out as three bytes from the highest
// down. "AQI=" has the digits 0, 16 and 8, so bits is 16 * 64 + 8 = 1032; the branch for three
// digits then gives 1032 >> 10 = 1 and the low byte of 1032 >> 2 = 258, which is 2.
Bytes FromBase64(const std::string& text) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    // Padding ends the data. How many bytes are still due follows from count, not from the number
    // of padding signs.
    if (c == '=') break;
    const std::size_t digit = kDigits.find(c);
    EXPECT_NE(digit, std::string::npos) << "not base64: " << c;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    if (++count == 4) {
      for (int shift = 16; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
      bits = 0;
      count = 0;
    }
  }
  // Three digits left over hold 18 bits, of which the lowest 2 are filling; two hold 12 bits, of
  // which the lowest 4 are filling.
  if (count == 3) {
    bytes.push_back(static_cast<std::uint8_t>(bits >> 10));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
  } else if (count == 2) {
    bytes.push_back(static_cast<std::uint8_t>(bits >> 4));
  }
  return bytes;
}

// The page, read back: its meta data and its typed arrays.
class Page {
 public:
  // The file is read once. Element, Meta and Array search this copy anew on each call, so a Page
  // still shows the state at its construction if the file is written again.
  explicit Page(const fs::path& path) : text_(ReadText(path)) {}

  const std::string& Text() const { return text_; }
  // The start tag is matched as exact text, so type has to come before id and nothing may stand
  // between them. The content ends at the first closing script tag, as it does for a browser. A
  // missing element is recorded as a failure and read as empty text, on which Meta then throws.
  std::string Element(const std::string& type, const std::string& id) const {
    const std::string start = "<script type=\"" + type + "\" id=\"" + id + "\">";
    const std::size_t at = text_.find(start);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no element " << id;
      return "";
    }
    const std::size_t from = at + start.size();
    return text_.substr(from, text_.find("</script>", from) - from);
  }
  Json Meta() const { return Json::parse(Element("application/json", "view-meta")); }
  // Reads an array of numbers stored lowest byte first, whatever the byte order of the machine:
  // the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513. T has to be 1 or 4 bytes wide, since bit_cast
  // accepts no other size for a 32-bit word.
  template <typename T>
  std::vector<T> Array(const std::string& id) const {
    const Bytes bytes = FromBase64(Element("application/octet-stream", id));
    EXPECT_EQ(bytes.size() % sizeof(T), 0u) << id;
    std::vector<T> values;
    // The bound leaves out an incomplete value at the end, which the check above has already
    // reported.
    for (std::size_t at = 0; at + sizeof(T) <= bytes.size(); at += sizeof(T)) {
      std::uint32_t word = 0;
      for (std::size_t k = 0; k < sizeof(T); ++k) word |= std::uint32_t{bytes[at + k]} << (8 * k);
      // A single byte is converted by value, as bit_cast would need a type as wide as the word.
      if constexpr (sizeof(T) == 1) {
        values.push_back(static_cast<T>(word));
      } else {
        values.push_back(std::bit_cast<T>(word));
      }
    }
    return values;
  }

 private:
  std::string text_;
};

// Runs the command on bases in the folder and returns the path of the page. Each argument is
// turned into a path in that folder, so options cannot be passed through here. A failed run is
// recorded, but the path is still returned.
fs::path View(const fs::path& directory, const std::vector<std::string>& arguments) {
  const fs::path page = directory / "view.html";
  std::vector<std::string> all = {"view"};
  for (const std::string& argument : arguments) all.push_back((directory / argument).string());
  all.push_back(page.string());
  const Result result = Linebase(all);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "view " + page.string() + "\n");
  return page;
}

// The coordinates of the page's points, from the grid back to x, y.
std::vector<std::array<double, 2>> Points(const Page& page, const std::string& role) {
  // The array holds two integers for each point, x before y. A coordinate is the origin of its
  // axis plus the integer times the step of that axis.
  const Json grid = page.Meta()["grid"];
  const std::vector<std::int32_t> xy = page.Array<std::int32_t>(role + "-xy");
  std::vector<std::array<double, 2>> points;
  for (std::size_t k = 0; k + 1 < xy.size(); k += 2) {
    points.push_back({grid["x0"].get<double>() + xy[k] * grid["step_x"].get<double>(),
                      grid["y0"].get<double>() + xy[k + 1] * grid["step_y"].get<double>()});
  }
  return points;
}

TEST(View, ThePageHoldsTheLinesOfBothBasesAndWhichPointsWereKept) {
  TempDirectory directory;
  const std::vector<TestLine> before = {
      {5, {{0, 0}, {1, 2}, {2, 0}, {3, -1}, {4, 0}}},
      // Two rings and a last point: three strokes.
      {450, {{0, 30}, {2, 31}, {4, 30}, {0, 30}, {6, 30}, {7, 31}, {6, 30}, {9, 30}}},
      {250, {{0, 40}, {1, 41}}},
      {12, {}},
  };
  const std::vector<TestLine> after = {
      {5, {{0, 0}, {2, 0}, {4, 0}}}, {450, {{0, 30}, {4, 30}, {0, 30}, {6, 30}, {7, 31}, {6, 30}, {9, 30}}},
      {250, {{0, 40}, {1, 41}}},     {12, {}},
      {99, {{5, 5}, {6, 6}}},  // a code BEFORE has no line of
  };
  testing_support::PutBase(directory.Path(), "BEFORE", CanonicalBase(false, before));
  testing_support::PutBase(directory.Path(), "AFTER", CanonicalBase(false, after));
  const Page page(View(directory.Path(), {"BEFORE", "AFTER"}));
  const Json meta = page.Meta();
  EXPECT_EQ(meta["variant"], "drawing");
  EXPECT_EQ(meta["stretch"], 1.0);

  struct Expected {
    const char* role;
    const std::vector<TestLine>& lines;
    std::vector<std::uint32_t> strokes;  // the first point of each, and the end
    std::vector<std::uint32_t> stroke_lines;
  };
  const Expected kBases[] = {
      {"before", before, {0, 5, 9, 12, 13, 15}, {0, 1, 1, 1, 2}},
      {"after", after, {0, 3, 6, 9, 10, 12, 14}, {0, 1, 1, 1, 2, 4}},
  };
  for (const Expected& base : kBases) {
    SCOPED_TRACE(base.role);
    const std::string role = base.role;
    std::vector<std::array<double, 2>> expected;
    std::vector<float> codes;
    std::vector<std::int32_t> counts;
    std::vector<std::uint8_t> kinds;
    for (const TestLine& line : base.lines) {
      expected.insert(expected.end(), line.points.begin(), line.points.end());
      codes.push_back(static_cast<float>(line.code));
      counts.push_back(static_cast<std::int32_t>(line.points.size()));
      kinds.push_back(line.code == 450 ? 1 : line.code < 100 ? 0 : 2);
    }
    const std::vector<std::array<double, 2>> points = Points(page, role);
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
      EXPECT_NEAR(points[k][0], expected[k][0], 1e-7) << k;
      EXPECT_NEAR(points[k][1], expected[k][1], 1e-7) << k;
    }
    EXPECT_EQ(page.Array<std::uint32_t>(role + "-strokes"), base.strokes);
    EXPECT_EQ(page.Array<std::uint32_t>(role + "-stroke-lines"), base.stroke_lines);
    EXPECT_EQ(page.Array<float>(role + "-codes"), codes);
    EXPECT_EQ(page.Array<std::int32_t>(role + "-counts"), counts);
    EXPECT_EQ(page.Array<std::uint8_t>(role + "-kinds"), kinds);
    // Each stroke's ends are on every level.
    const std::vector<std::uint8_t> levels = page.Array<std::uint8_t>(role + "-levels");
    ASSERT_EQ(levels.size(), expected.size());
    for (std::size_t s = 0; s + 1 < base.strokes.size(); ++s) {
      EXPECT_EQ(levels[base.strokes[s]], 0) << "stroke " << s;
      EXPECT_EQ(levels[base.strokes[s + 1] - 1], 0) << "stroke " << s;
    }
  }
  // Points 2 and 4 of line 1 and point 2 of the first ring were dropped:
  // bits of the 15 points of BEFORE, lowest first.
  const std::vector<std::uint8_t> kept = page.Array<std::uint8_t>("before-kept");
  std::string bits;
  for (std::size_t k = 0; k < 15; ++k) bits += (kept[k / 8] >> (k % 8)) & 1 ? '1' : '0';
  EXPECT_EQ(bits, "101011011111111");
  EXPECT_EQ(page.Array<std::int32_t>("after-match"), (std::vector<std::int32_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(meta["bases"][0]["points"], 15);
  EXPECT_EQ(meta["bases"][1]["points"], 14);
}

TEST(View, TheReportIsCompares) {
  TempDirectory directory;
  // A run over chosen codes (450, then 5, then 250), with a crossing it
  // made: line 1's chord crosses line 2.
  testing_support::PutBase(directory.Path(), "BEFORE",
                           CanonicalBase(false, {
                                                    {5, {{0, 0}, {2, 4}, {4, 0}}},
                                                    {250, {{2, -1}, {2, 1}}},
                                                    {450, {{0, 20}, {1, 20.5}, {2, 20}, {2, 22}, {0, 20}}},
                                                }));
  testing_support::PutBase(directory.Path(), "AFTER",
                           CanonicalBase(false, {
                                                    {450, {{0, 20}, {2, 20}, {2, 22}, {0, 20}}},
                                                    {5, {{0, 0}, {4, 0}}},
                                                    {250, {{2, -1}, {2, 1}}},
                                                }));
  const Page page(View(directory.Path(), {"BEFORE", "AFTER"}));
  const Json meta = page.Meta();
  const Result compared = Linebase(
      {"compare", (directory.Path() / "BEFORE").string(), (directory.Path() / "AFTER").string(), "--json"});
  ASSERT_EQ(compared.status, 0) << compared.err;
  Json report = meta["report"];
  // The page adds the share of kept points that compare's text shows.
  std::vector<std::string> shares;
  for (Json& code : report["codes"]) {
    shares.push_back(code["kept"]);
    code.erase("kept");
  }
  shares.push_back(report["all"]["kept"]);
  report["all"].erase("kept");
  EXPECT_EQ(report, Json::parse(compared.out));
  EXPECT_EQ(shares, (std::vector<std::string>{"66.7%", "100.0%", "80.0%", "80.0%"}));
  EXPECT_EQ(report["crossings"]["count"], 1);
  EXPECT_EQ(page.Array<std::int32_t>("after-match"), (std::vector<std::int32_t>{3, 1, 2}));
}

// The lines of AFTER written as read, as compare tells them, one byte a
// line of AFTER: a map base's line of every point as read; one whose points
// came back in their last digits, and a copied line, are not.
TEST(View, ThePageMarksTheLinesWrittenAsRead) {
  TempDirectory directory;
  const std::vector<TestLine> before = {
      {5, {{40, -75}, {40.05, -74.99}, {40.1, -75}}},
      {5, {{41, -75}, {41.05, -74.99}, {41.1, -75}}},
      {250, {{42, -75}, {42.1, -75}}},
  };
  std::vector<TestLine> after = before;
  after[1].points[2][0] += 1e-9;
  testing_support::PutBase(directory.Path(), "BEFORE", CanonicalBase(true, before));
  testing_support::PutBase(directory.Path(), "AFTER", CanonicalBase(true, after));
  const Page page(View(directory.Path(), {"BEFORE", "AFTER"}));
  EXPECT_EQ(page.Array<std::uint8_t>("after-unthinned"), (std::vector<std::uint8_t>{1, 0, 0}));
  EXPECT_EQ(page.Meta()["report"]["unthinned"]["count"], 1);
}

TEST(View, APointIsOnTheCoarsestLevelThatItsDeviationReaches) {
  // Box 10 wide: the coarsest tolerance is 10/256, level L's 10/256/2^L. A
  // closed line, so that the thinning makes no first split.
  struct Case {
    double height;  // of the middle point over the chord
    int level;      // the coarsest level that keeps it; 255: none
  };
  // The tolerances are about 0.0391, 0.0195, 0.0098, 0.0049 and 0.0024 for the levels 0 to 4. A
  // height of 0.01 is below the second and above the third, so it gives level 2. Level 15 has
  // about 1.19e-6: 2e-6 still reaches it, while 1e-6 reaches no level and gives 255.
  static const Case kCases[] = {
      {0.05, 0}, {0.03, 1}, {0.01, 2}, {0.004, 4}, {2e-6, 15}, {1e-6, 255}, {0, 255},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE("height " + std::to_string(row.height));
    TempDirectory directory;
    testing_support::PutBase(directory.Path(), "BASE",
                             CanonicalBase(false, {{5, {{0, 0}, {5, row.height}, {10, 0}, {0, 0}}}}));
    const Page page(View(directory.Path(), {"BASE"}));
    // The ends are on level 0 in any case. The third point is too, as it lies 10 away from the
    // place where the line starts and closes.
    EXPECT_EQ(page.Array<std::uint8_t>("before-levels"),
              (std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(row.level), 0, 0}));
    // Dividing by a power of two is exact in binary, so the values can be compared without a
    // tolerance.
    EXPECT_EQ(page.Meta()["tolerance0"], 10.0 / 256);
  }
}

TEST(View, AMapBaseIsDrawnInLongitudeAndLatitudeWithLatitudeStretched) {
  TempDirectory directory;
  // Stored latitude first; the box spans latitudes 50 to 70, middle 60.
  testing_support::PutBase(directory.Path(), "MAP", CanonicalBase(true, {{5, {{50, 10}, {70, 12}}}}));
  const Page page(View(directory.Path(), {"MAP"}));
  const Json meta = page.Meta();
  EXPECT_EQ(meta["variant"], "map");
  // At latitude 60 a degree of longitude is half as long as one of latitude, which gives a stretch
  // of 2. The box is then 2 wide and 40 high, and the tolerance checked below is 40 / 256 =
  // 0.15625.
  EXPECT_NEAR(meta["stretch"].get<double>(), 1 / std::cos(60 * std::numbers::pi / 180), 1e-12);
  const std::vector<std::array<double, 2>> points = Points(page, "before");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0][0], 10, 1e-7);  // longitude
  EXPECT_NEAR(points[0][1], 50, 1e-7);  // latitude
  EXPECT_NEAR(points[1][0], 12, 1e-7);
  EXPECT_NEAR(points[1][1], 70, 1e-7);
  // The coarsest tolerance: the higher side, 20 degrees stretched, over 256.
  EXPECT_NEAR(meta["tolerance0"].get<double>(), 20 * meta["stretch"].get<double>() / 256, 1e-12);
}

TEST(View, NamesThatWouldEndTheScriptAreEscaped) {
  // The data script ends at "</script", or swallows the page after
  // "<!--<script" and a blank, '/' (as the folder of a base) or '>'.
  for (const char* folder_name : {"a<", "x<!--<script ", "y<!--<script>", "w<!--<script"}) {
    SCOPED_TRACE(folder_name);
    TempDirectory directory;
    const fs::path folder = directory.Path() / folder_name;
    fs::create_directory(folder);
    testing_support::PutBase(folder, "B", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}}));
    const Page page(View(directory.Path(), {std::string(folder_name) + "/B"}));
    const std::string meta = page.Element("application/json", "view-meta");
    EXPECT_EQ(meta.find('<'), std::string::npos);
    EXPECT_EQ(page.Meta()["bases"][0]["name"], (folder / "B").string());
  }
}

TEST(View, RefusesWhatItCannotShow) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}}));
  testing_support::PutBase(directory.Path(), "M", CanonicalBase(true, {{5, {{0, 0}, {1, 1}}}}));
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  static const Case kCases[] = {
      {{"view", "@D", "@out.svg"}, "the view is an HTML page: name it .html"},
      {{"view", "@D", "@M", "@out.html"}, "view takes two bases of one variant"},
      {{"view", "@M", "@out.html", "--ellipsoid", "6378137,6356752"},
       "--ellipsoid is for the report of a run"},
      {{"view", "@D", "@D", "@out.html", "--projection", "@P.PRM"}, "--projection is for map bases"},
      {{"view", "@D", "@NONE", "@out.html"}, "NONE is not a line data base"},
      {{"view", "@out.html"}, "usage: linebase view BEFORE [AFTER] OUT.html"},
      {{"view", "@D", "@nowhere/out.html"}, "nowhere/out.html"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.message);
    ExpectRefused(directory.Path(), row.arguments, row.message);
  }
}

}  // namespace
}  // namespace linebase_test
