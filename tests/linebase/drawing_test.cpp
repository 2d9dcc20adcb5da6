// The SVG drawings of export and compare: well-formed XML, one path a line
// with all its points, the axes the right way round; and compare's figures.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string parent_class;  // the class of the enclosing element
};

// A small XML 1.0 well-formedness check: a declaration, comments, one root
// element, nested elements with quoted attributes (no duplicates), text, the
// five named entities and character references. Returns the elements in
// document order, or the first fault in error.
std::optional<std::vector<Element>> ParseXml(const std::string& text, std::string& error) {
  std::vector<Element> elements;
  std::vector<std::pair<std::string, std::string>> open;  // name, class
  bool root_seen = false;
  std::size_t at = 0;
  const auto fail = [&](const std::string& what) {
    error = what + " at byte " + std::to_string(at);
    return std::nullopt;
  };
  const auto name_start = [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
  };
  const auto name_char = [&](char c) {
    return name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  };
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto entities_ok = [](std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '<') return false;
      if (value[i] != '&') continue;
      const std::size_t end = value.find(';', i);
      if (end == std::string_view::npos) return false;
      const std::string_view entity = value.substr(i + 1, end - i - 1);
      const bool named =
          entity == "amp" || entity == "lt" || entity == "gt" || entity == "quot" || entity == "apos";
      bool numeric = entity.size() > 1 && entity[0] == '#';
      for (std::size_t k = 1; numeric && k < entity.size(); ++k) {
        numeric = std::isxdigit(static_cast<unsigned char>(entity[k])) || (k == 1 && entity[k] == 'x');
      }
      if (!named && !numeric) return false;
      i = end;
    }
    return true;
  };
  const auto read_name = [&]() {
    const std::size_t start = at;
    if (at < text.size() && name_start(text[at])) {
      while (at < text.size() && name_char(text[at])) ++at;
    }
    return text.substr(start, at - start);
  };

  if (text.rfind("<?xml", 0) == 0) {
    at = text.find("?>");
    if (at == std::string::npos) return fail("unclosed declaration");
    at += 2;
  }
  while (at < text.size()) {
    if (text[at] != '<') {
      const std::size_t end = std::min(text.find('<', at), text.size());
      const std::string_view content(text.data() + at, end - at);
      if (open.empty()) {
        for (const char c : content) {
          if (!space(c)) return fail("text outside the root element");
        }
      } else if (!entities_ok(content)) {
        return fail("bad entity in text");
      }
      at = end;
      continue;
    }
    if (text.compare(at, 4, "<!--") == 0) {
      const std::size_t end = text.find("-->", at + 4);
      if (end == std::string::npos) return fail("unclosed comment");
      at = end + 3;
      continue;
    }
    if (text.compare(at, 2, "</") == 0) {
      at += 2;
      const std::string name = read_name();
      while (at < text.size() && space(text[at])) ++at;
      if (at >= text.size() || text[at] != '>') return fail("bad end tag");
      if (open.empty() || open.back().first != name) return fail("end tag </" + name + "> does not match");
      open.pop_back();
      ++at;
      continue;
    }
    ++at;
    Element element;
    element.name = read_name();
    if (element.name.empty()) return fail("bad tag name");
    if (open.empty() && root_seen) return fail("a second root element");
    root_seen = true;
    element.parent_class = open.empty() ? "" : open.back().second;
    bool closed = false;
    for (;;) {
      const std::size_t before = at;
      while (at < text.size() && space(text[at])) ++at;
      if (at >= text.size()) return fail("unclosed tag");
      if (text.compare(at, 2, "/>") == 0) {
        at += 2;
        closed = true;
        break;
      }
      if (text[at] == '>') {
        ++at;
        break;
      }
      if (at == before) return fail("no blank before an attribute");
      const std::string name = read_name();
      if (name.empty()) return fail("bad attribute name");
      while (at < text.size() && space(text[at])) ++at;
      if (at >= text.size() || text[at] != '=') return fail("attribute without value");
      ++at;
      while (at < text.size() && space(text[at])) ++at;
      if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return fail("unquoted attribute value");
      const char quote = text[at++];
      const std::size_t end = text.find(quote, at);
      if (end == std::string::npos) return fail("unclosed attribute value");
      const std::string value = text.substr(at, end - at);
      if (!entities_ok(value)) return fail("bad attribute value");
      if (!element.attributes.emplace(name, value).second) return fail("duplicate attribute " + name);
      at = end + 1;
    }
    const std::string class_name = element.attributes.count("class") ? element.attributes.at("class") : "";
    if (!closed) open.push_back({element.name, class_name.empty() ? element.parent_class : class_name});
    elements.push_back(std::move(element));
  }
  if (!open.empty()) return fail("unclosed element <" + open.back().first + ">");
  if (!root_seen) return fail("no root element");
  return elements;
}

struct PathShape {
  int points = 0;
  int subpaths = 0;
  std::vector<std::pair<double, double>> positions;
};

// The points of a path's d: "M x,y L x,y x,y ... M x,y ...", a lone point
// followed by "l0,0".
PathShape Shape(const std::string& d) {
  PathShape shape;
  std::istringstream words(d);
  for (std::string word; words >> word;) {
    if (word == "l0,0") continue;
    if (word[0] == 'M') ++shape.subpaths;
    if (word[0] == 'M' || word[0] == 'L') word.erase(0, 1);
    const std::size_t comma = word.find(',');
    if (comma == std::string::npos) {
      ++shape.points;  // counted, and shown wrong by the positions
      continue;
    }
    shape.positions.push_back({std::stod(word.substr(0, comma)), std::stod(word.substr(comma + 1))});
    ++shape.points;
  }
  return shape;
}

std::vector<Element> Paths(const std::vector<Element>& elements) {
  std::vector<Element> paths;
  for (const Element& element : elements) {
    if (element.name == "path") paths.push_back(element);
  }
  return paths;
}

std::vector<Element> ParsedSvg(const fs::path& path) {
  std::string error;
  const std::optional<std::vector<Element>> elements = ParseXml(ReadText(path), error);
  EXPECT_TRUE(elements.has_value()) << error;
  if (!elements) return {};
  EXPECT_EQ(elements->front().name, "svg");
  EXPECT_EQ(elements->front().attributes.count("xmlns") ? elements->front().attributes.at("xmlns") : "",
            "http://www.w3.org/2000/svg");
  return *elements;
}

struct DrawnLine {
  const char* kind;
  int points;
  int subpaths;
};

TEST(Drawing, ExportSvgHasOnePathALineWithAllItsPoints) {
  TempDirectory directory;
  // The base name holds characters XML must escape.
  testing_support::PutBase(
      directory.Path(), "A&B<C",
      CanonicalBase(false, {
                               {5, {{0, 0}, {1, 3}, {2, 1}, {3, 4}}},
                               {450, {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {9, 9}, {8, 9}, {8, 8}, {9, 9}}},
                               {250, {{-5, -5}, {20, 30}}},
                               {12, {{7, 7}}},
                               {99.5, {}},
                           }));
  const fs::path svg = directory.Path() / "drawing.svg";
  const Result result = Linebase({"export", (directory.Path() / "A&B<C").string(), svg.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<Element> paths = Paths(ParsedSvg(svg));
  static const DrawnLine kLines[] = {
      {"whole-line", 4, 1}, {"piece", 8, 2}, {"copied", 2, 1}, {"whole-line", 1, 1}, {"copied", 0, 0},
  };
  ASSERT_EQ(paths.size(), std::size(kLines));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const auto& attributes = paths[i].attributes;
    EXPECT_EQ(attributes.at("data-line"), std::to_string(i + 1));
    EXPECT_EQ(attributes.at("class"), kLines[i].kind);
    // A viewer's zoom leaves the strokes as wide as they are.
    EXPECT_EQ(attributes.at("vector-effect"), "non-scaling-stroke");
    const PathShape shape = Shape(attributes.at("d"));
    EXPECT_EQ(shape.points, kLines[i].points) << attributes.at("d");
    EXPECT_EQ(shape.subpaths, kLines[i].subpaths) << attributes.at("d");
  }
  // y upwards: line 1 rises from (0, 0) to (1, 3), so its second point is
  // drawn higher on the page (a smaller SVG y), and further right.
  const PathShape first = Shape(paths[0].attributes.at("d"));
  EXPECT_GT(first.positions[1].first, first.positions[0].first);
  EXPECT_LT(first.positions[1].second, first.positions[0].second);
}

TEST(Drawing, MapBasesAreDrawnWithLongitudeAcross) {
  TempDirectory directory;
  // Stored latitude first: a line running east along 10 N, then one running
  // north along 0 E.
  testing_support::PutBase(directory.Path(), "MAP",
                           CanonicalBase(true, {{5, {{10, 0}, {10, 20}}}, {5, {{0, 0}, {15, 0}}}}));
  const fs::path svg = directory.Path() / "map.svg";
  const Result result = Linebase({"export", (directory.Path() / "MAP").string(), svg.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<Element> paths = Paths(ParsedSvg(svg));
  ASSERT_EQ(paths.size(), 2u);
  const PathShape east = Shape(paths[0].attributes.at("d"));
  const PathShape north = Shape(paths[1].attributes.at("d"));
  ASSERT_EQ(east.positions.size(), 2u);
  ASSERT_EQ(north.positions.size(), 2u);
  EXPECT_GT(east.positions[1].first, east.positions[0].first);
  EXPECT_EQ(east.positions[1].second, east.positions[0].second);
  EXPECT_EQ(north.positions[1].first, north.positions[0].first);
  EXPECT_LT(north.positions[1].second, north.positions[0].second);
  // One scale on both axes: 20 degrees across is 4/3 of 15 degrees up.
  const double across = east.positions[1].first - east.positions[0].first;
  const double up = north.positions[0].second - north.positions[1].second;
  EXPECT_NEAR(across / up, 20.0 / 15.0, 1e-3);
}

TEST(Drawing, CompareGivesTheFiguresAndDrawsBothBases) {
  TempDirectory directory;
  std::vector<std::array<double, 2>> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({static_cast<double>(i), static_cast<double>(i % 2)});
  std::vector<std::array<double, 2>> ring = {{0, 0}, {1, 0}, {1, 1}, {0.5, 1.5}, {0, 1}, {0, 0}};
  testing_support::PutBase(directory.Path(), "BEFORE",
                           CanonicalBase(false, {{5, ten}, {450, ring}, {250, {{0, 0}, {3, 3}}}}));
  testing_support::PutBase(directory.Path(), "AFTER",
                           CanonicalBase(false, {{5, {{0, 0}, {5, 1}, {9, 1}, {9, 1}}},
                                                 {450, {{0, 0}, {1, 1}, {0, 0}}},
                                                 {250, {{0, 0}, {3, 3}}}}));
  const fs::path svg = directory.Path() / "both.svg";
  const Result result = Linebase({"compare", (directory.Path() / "BEFORE").string(),
                                  (directory.Path() / "AFTER").string(), svg.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // code, kind, lines before, lines after, points before, points after,
  // kept, the rings of AFTER under four points: the ring of three points.
  EXPECT_TRUE(HasRow(result.out, {"5", "whole-line", "1", "1", "10", "4", "40.0%", "-"})) << result.out;
  EXPECT_TRUE(HasRow(result.out, {"450", "piece", "1", "1", "6", "3", "50.0%", "1", "of", "1"}))
      << result.out;
  EXPECT_TRUE(HasRow(result.out, {"250", "copied", "1", "1", "2", "2", "100.0%", "-"})) << result.out;
  EXPECT_TRUE(HasRow(result.out, {"all", "3", "3", "18", "9", "50.0%", "1", "of", "1"})) << result.out;
  // The ring's three dropped points lie 1/sqrt(2) from their chords; line 1
  // of AFTER repeats its last point, which BEFORE's line has once.
  EXPECT_TRUE(HasRow(result.out, {"450", "3", "0.707107", "0.707107", "line", "2,", "point", "2", "0", "0"}))
      << result.out;
  EXPECT_TRUE(HasLineContaining(result.out, "in order: 1 line (1)")) << result.out;
  // Short: two headlines; the table of lines and points: its head, three
  // codes, the total; the table of deviations: its title, head, three codes,
  // the total; the crossings; the lines not among BEFORE's and why; the
  // drawing's name.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 17) << result.out;

  const std::vector<Element> paths = Paths(ParsedSvg(svg));
  std::map<std::string, std::vector<int>> points_by_group;
  for (const Element& path : paths) {
    points_by_group[path.parent_class].push_back(Shape(path.attributes.at("d")).points);
    EXPECT_EQ(path.attributes.at("vector-effect"), "non-scaling-stroke");
  }
  EXPECT_EQ(points_by_group["before"], (std::vector<int>{10, 6, 2}));
  EXPECT_EQ(points_by_group["after"], (std::vector<int>{4, 3, 2}));
  EXPECT_EQ(points_by_group.size(), 2u);
}

// The paths of a drawing by group: data-line, points and subpaths of each.
struct DrawnPath {
  std::string line;
  int points;
  int subpaths;
  bool operator==(const DrawnPath&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DrawnPath& path) {
  return out << "line " << path.line << ": " << path.points << " points, " << path.subpaths << " subpaths";
}

std::map<std::string, std::vector<DrawnPath>> DrawnPaths(const std::vector<Element>& elements) {
  std::map<std::string, std::vector<DrawnPath>> groups;
  for (const Element& path : Paths(elements)) {
    const PathShape shape = Shape(path.attributes.at("d"));
    groups[path.parent_class].push_back({path.attributes.at("data-line"), shape.points, shape.subpaths});
  }
  return groups;
}

// Lines of four codes: two straight ones, two rings of a piece code, a far
// copied one, and a line that leaves a window and comes back.
const std::vector<TestLine>& PartBase() {
  static const std::vector<TestLine> lines = {
      {5, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}},
      {12, {{0, 10}, {30, 10}}},
      {450, {{0, 20}, {5, 20}, {5, 25}, {0, 20}, {20, 20}, {25, 20}, {25, 25}, {20, 20}}},
      {250, {{100, 100}, {101, 101}}},
      {5, {{0, 40}, {15, 40}, {30, 40}, {30, 60}, {15, 60}, {0, 60}}},
  };
  return lines;
}

TEST(Drawing, ExportDrawsThePartOfTheBaseAsked) {
  struct Case {
    std::vector<std::string> options;
    std::vector<DrawnPath> paths;
    const char* title;  // the part as the title tells it
  };
  static const Case kCases[] = {
      {{"--codes", "5,450"}, {{"1", 4, 1}, {"3", 8, 2}, {"5", 6, 1}}, "codes 5 450"},
      {{"--lines", "2-3"}, {{"2", 2, 1}, {"3", 8, 2}}, "lines 2-3"},
      {{"--lines", "4", "--codes", "250"}, {{"4", 2, 1}}, "line 4, code 250"},
      // Only the segments that reach into the window, cut where a line
      // leaves it; the first ring and lines 4 and 5 lie outside.
      {{"--window", "12,-5,40,30"}, {{"1", 3, 1}, {"2", 2, 1}, {"3", 4, 1}}, "window x 12 .. 40, y -5 .. 30"},
      {{"--window", "20,65,10,35", "--lines", "5-"},
       {{"5", 6, 2}},
       "lines 5-, window x 10 .. 20, y 35 .. 65"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.title);
    TempDirectory directory;
    testing_support::PutBase(directory.Path(), "BASE", CanonicalBase(false, PartBase()));
    const fs::path svg = directory.Path() / "part.svg";
    std::vector<std::string> arguments = {"export", (directory.Path() / "BASE").string(), svg.string()};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const Result result = Linebase(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<Element> elements = ParsedSvg(svg);
    const std::vector<DrawnPath> all = DrawnPaths(elements)[""];
    EXPECT_EQ(all, row.paths);
    const std::string text = ReadText(svg);
    EXPECT_NE(text.find(row.title), std::string::npos) << text.substr(0, 400);
    const bool window = row.options[0] == "--window";
    EXPECT_EQ(text.find("clip-path=\"url(#plot)\"") != std::string::npos, window);
  }
}

TEST(Drawing, AWindowIsThePlotBox) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "BASE", CanonicalBase(false, PartBase()));
  const fs::path svg = directory.Path() / "part.svg";
  ASSERT_EQ(
      Linebase({"export", (directory.Path() / "BASE").string(), svg.string(), "--window", "12,-5,40,30"})
          .status,
      0);
  // 35 high, the larger side, over the 1000 pixels of the plot, from its
  // left edge at 20: line 1's point (20, 0) is 8 units in.
  std::vector<std::pair<double, double>> first;
  for (const Element& path : Paths(ParsedSvg(svg))) {
    if (path.attributes.at("data-line") == "1") first = Shape(path.attributes.at("d")).positions;
  }
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NEAR(first[1].first, 20 + 8 * 1000.0 / 35, 0.01);
  EXPECT_NEAR(first[2].first - first[1].first, 10 * 1000.0 / 35, 0.01);
}

TEST(Drawing, CompareDrawsTheLinesOfAfterThatStandForThoseChosen) {
  // The run chose 450, then 5, then 12: AFTER's line 1 stands for BEFORE's
  // line 3, its lines 2 and 3 for lines 1 and 5, its line 4 for line 2.
  const std::vector<TestLine>& before = PartBase();
  const std::vector<TestLine> after = {
      {450, {{0, 20}, {5, 25}, {0, 20}, {20, 20}, {25, 25}, {20, 20}}},
      {5, {{0, 0}, {30, 0}}},
      {5, {{0, 40}, {30, 40}, {30, 60}, {0, 60}}},
      {12, {{0, 10}, {30, 10}}},
  };
  struct Case {
    std::vector<std::string> options;
    std::vector<DrawnPath> before, after;
  };
  static const Case kCases[] = {
      {{"--lines", "1-2"}, {{"1", 4, 1}, {"2", 2, 1}}, {{"2", 2, 1}, {"4", 2, 1}}},
      {{"--codes", "450"}, {{"3", 8, 2}}, {{"1", 6, 2}}},
      {{"--window", "12,-5,40,30", "--codes", "5"}, {{"1", 3, 1}}, {{"2", 2, 1}}},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.options[0] + " " + row.options[1]);
    TempDirectory directory;
    testing_support::PutBase(directory.Path(), "BEFORE", CanonicalBase(false, before));
    testing_support::PutBase(directory.Path(), "AFTER", CanonicalBase(false, after));
    const fs::path svg = directory.Path() / "both.svg";
    std::vector<std::string> arguments = {"compare", (directory.Path() / "BEFORE").string(),
                                          (directory.Path() / "AFTER").string(), svg.string()};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const Result result = Linebase(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::vector<DrawnPath>> groups = DrawnPaths(ParsedSvg(svg));
    EXPECT_EQ(groups["before"], row.before);
    EXPECT_EQ(groups["after"], row.after);
    // The report is of the whole run.
    EXPECT_TRUE(HasRow(result.out, {"all", "5", "4", "22", "14", "63.6%", "2", "of", "2"})) << result.out;
  }
}

TEST(Drawing, RefusesAPartItCannotDraw) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, PartBase()));
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  static const Case kCases[] = {
      {{"export", "@D", "@d.svg", "--window", "1,2,3"}, "--window takes two corners X0,Y0,X1,Y1"},
      {{"export", "@D", "@d.svg", "--window", "0,0,0,5"}, "wider and higher than 0"},
      {{"export", "@D", "@d.svg", "--window", "0,0,x,5"}, "not \"0,0,x,5\""},
      {{"export", "@D", "@d.svg", "--codes", "5,,12"}, "--codes takes line codes separated by commas"},
      {{"export", "@D", "@d.svg", "--lines", "0-3"}, "--lines takes A-B"},
      {{"export", "@D", "@d.geojson", "--codes", "5"}, "choose what an SVG drawing shows"},
      {{"export", "@D", "@d.data", "--format", "GPKG", "--lines", "1"}, "choose what an SVG drawing shows"},
      {{"compare", "@D", "@D", "--window", "0,0,1,1"},
       "--window, --codes and --lines choose what OUT.svg draws"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.message);
    ExpectRefused(directory.Path(), row.arguments, row.message);
  }
}

}  // namespace
}  // namespace linebase_test
