// linebase split and merge: parts that take every line once merge back into
// the base byte for byte, by codes, by lines and by windows, of a drawing
// base and a map base; a line that crosses a window's edge goes whole to the
// window that holds its middle; parts thinned by a filter merge into the
// run over the whole base; and merge says when it cannot restore the order.

#include <gtest/gtest.h>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::BaseBytes;
using testing_support::TempDirectory;
namespace fs = std::filesystem;

void MakeSample(const fs::path& directory) {
  const std::string command =
      std::string("'") + MAKE_SAMPLE_PATH + "' '" + directory.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// "P0", "P1" ..., and as an argument that names it in the folder.
std::string PartName(std::size_t part) {
  std::string name = "P";
  name += std::to_string(part);
  return name;
}
std::string PartArgument(std::size_t part) {
  std::string name = "@P";
  name += std::to_string(part);
  return name;
}

Result RunIn(const fs::path& directory, const std::vector<std::string>& given) {
  std::vector<std::string> arguments;
  for (const std::string& argument : given) {
    arguments.push_back(argument[0] == '@' ? (directory / argument.substr(1)).string() : argument);
  }
  return Linebase(arguments);
}

// Map positions (latitude, longitude as stored) by the date line and at the
// pole, and one where longitudes run past 180.
const std::vector<TestLine>& GlobeLines() {
  static const std::vector<TestLine> lines = {
      {5, {{10, 179.5}, {11, 180.25}, {12, 180.5}}, 1, 7},  // middle 180: the window from -180 holds it
      {12, {{90, 10}}, 2, 7},                               // the north pole: a window up to 90 holds it
      {5, {{-40, -179}, {-41, -178}}, 3, 7},
      {450, {{20, 10}, {21, 11}, {20, 12}, {20, 10}}, 4, 7},
      {250, {{-89, -10}, {-90, 100}}, 5, 7},
  };
  return lines;
}

// Lines that the windows split at x = 10 give to one part only: the first
// crosses the edge with its middle at x 15.
const std::vector<TestLine>& EdgeLines() {
  static const std::vector<TestLine> lines = {
      {5, {{0, 0}, {10, 1}, {30, 0}}, 1, 7},
      {5, {{2, 5}, {9, 6}}, 2, 7},
      {450, {{9, 9}, {11, 9}, {11, 11}, {9, 9}}, 3, 7},  // middle x 10: the window from 10
  };
  return lines;
}

struct RoundTrip {
  const char* name;
  const char* base;                             // of the sample, or "GLOBE", "EDGE"
  std::vector<std::vector<std::string>> parts;  // the options of each part
  std::vector<std::size_t> merged;              // the parts in the order merged
  std::vector<std::size_t> lines;               // lines of each part
};

TEST(SplitMerge, PartsThatTakeEveryLineOnceMergeBackByteForByte) {
  static const RoundTrip kCases[] = {
      {"drawing base by codes", "COAST", {{"--codes", "5"}, {"--codes", "12,250,450"}}, {1, 0}, {2, 3}},
      {"drawing base by lines",
       "COAST",
       {{"--lines", "1-2"}, {"--lines", "4"}, {"--lines", "3"}, {"--lines", "5-"}},
       {3, 1, 0, 2},
       {2, 1, 1, 1}},
      {"drawing base by windows that meet at x 500",
       "COAST",
       {{"--window", "0,-100,500,2000"}, {"--window", "500,-100,2000,2000"}},
       {1, 0},
       {1, 4}},
      {"map base by codes", "KCOAST", {{"--codes", "450,250"}, {"--codes", "5,12"}}, {0, 1}, {2, 3}},
      {"map base by windows east and west of 75 W, to the poles",
       "KCOAST",
       {{"--window", "-75,-90,180,90"}, {"--window", "-180,-90,-75,90"}},
       {0, 1},
       {4, 1}},
      {"map base by the date line and at the pole",
       "GLOBE",
       {{"--window", "0,-90,180,90"}, {"--window", "-180,-90,0,90"}},
       {1, 0},
       {3, 2}},
      {"a line across the edge goes whole to the window of its middle",
       "EDGE",
       {{"--window", "-100,-100,10,100"}, {"--window", "10,-100,100,100"}},
       {0, 1},
       {1, 2}},
  };
  for (const RoundTrip& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    const fs::path& folder = directory.Path();
    const std::string base = row.base;
    if (base == "GLOBE") {
      testing_support::PutBase(folder, base, CanonicalBase(true, GlobeLines()));
    } else if (base == "EDGE") {
      testing_support::PutBase(folder, base, CanonicalBase(false, EdgeLines()));
    } else {
      MakeSample(folder);
    }
    std::int64_t points = 0;
    for (std::size_t p = 0; p < row.parts.size(); ++p) {
      std::vector<std::string> arguments = {"split", "@" + base, PartArgument(p)};
      arguments.insert(arguments.end(), row.parts[p].begin(), row.parts[p].end());
      const Result split = RunIn(folder, arguments);
      ASSERT_EQ(split.status, 0) << split.err;
      EXPECT_EQ(split.err, "");
      const std::vector<std::string> words = Words(split.out);
      ASSERT_GE(words.size(), 5u) << split.out;
      EXPECT_EQ(words[2], std::to_string(row.lines[p])) << split.out;
      points += std::stoll(words[4]);
      const std::string list = ReadText(folder / (PartName(p) + ".LINES"));
      EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), static_cast<long>(row.lines[p]) + 2) << list;
    }
    std::vector<std::string> arguments = {"merge"};
    for (const std::size_t p : row.merged) arguments.push_back(PartArgument(p));
    arguments.push_back("@BACK");
    const Result merged = RunIn(folder, arguments);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.err, "");
    EXPECT_NE(merged.out.find("in the order of"), std::string::npos) << merged.out;
    const BaseBytes original = testing_support::GetBase(folder, base);
    const BaseBytes back = testing_support::GetBase(folder, "BACK");
    EXPECT_EQ(back.index, original.index);
    EXPECT_EQ(back.points, original.points);
    EXPECT_EQ(static_cast<std::size_t>(points),
              original.points.size() / (base == "KCOAST" || base == "GLOBE" ? 16 : 8) - 5);
    EXPECT_FALSE(fs::exists(folder / "BACK.LINES")) << "the whole base is no part of one";
  }
}

// Each part thinned alone, by the same filter and tolerance, then merged:
// the run over the whole base, for the filters treat each line by itself.
TEST(SplitMerge, PartsThinnedAloneMergeIntoTheRunOverTheWhole) {
  struct Case {
    const char* name;
    const char* filter;
    const char* base;
    std::vector<std::string> part_options[2];
    const char* answers;  // after the bases' names
  };
  const Case kCases[] = {
      {"borven, by codes", BORVEN_PATH, "COAST", {{"--codes", "5,250"}, {"--codes", "12,450"}}, "2\n-1\n"},
      {"takvur, by windows",
       TAKVUR_PATH,
       "KCOAST",
       {{"--window", "-180,-90,-75,90"}, {"--window", "-75,-90,180,90"}},
       "TMKM.PRM\n200\n-1\n"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    const fs::path& folder = directory.Path();
    MakeSample(folder);
    const std::string base = row.base;
    ASSERT_EQ(testing_support::RunPiped(row.filter, folder, base + "\nWHOLE\n" + row.answers).status, 0);
    std::vector<std::string> merge = {"merge"};
    for (int p = 0; p < 2; ++p) {
      const std::string part = PartName(static_cast<std::size_t>(p));
      std::vector<std::string> arguments = {"split", "@" + base, "@" + part};
      arguments.insert(arguments.end(), row.part_options[p].begin(), row.part_options[p].end());
      ASSERT_EQ(RunIn(folder, arguments).status, 0);
      ASSERT_EQ(
          testing_support::RunPiped(row.filter, folder, part + "\nT" + part + "\n" + row.answers).status, 0);
      // A run over all codes keeps each line in its place: the part's list
      // serves its thinned base.
      fs::copy_file(folder / (part + ".LINES"), folder / ("T" + part + ".LINES"));
      merge.push_back("@T" + part);
    }
    merge.push_back("@MERGED");
    const Result merged = RunIn(folder, merge);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.err, "");
    const BaseBytes whole = testing_support::GetBase(folder, "WHOLE");
    const BaseBytes back = testing_support::GetBase(folder, "MERGED");
    EXPECT_EQ(back.index, whole.index);
    EXPECT_EQ(back.points, whole.points);
  }
}

TEST(SplitMerge, APartialMergeIsAPartAgainAndMergesWithTheRest) {
  TempDirectory directory;
  const fs::path& folder = directory.Path();
  MakeSample(folder);
  for (const auto& [part, lines] : {std::pair{"A", "1-2"}, {"B", "3"}, {"C", "4-"}}) {
    ASSERT_EQ(RunIn(folder, {"split", "@COAST", std::string("@") + part, "--lines", lines}).status, 0);
  }
  const Result partial = RunIn(folder, {"merge", "@C", "@A", "@AC"});
  ASSERT_EQ(partial.status, 0) << partial.err;
  EXPECT_NE(partial.out.find("COAST has 1 more line"), std::string::npos) << partial.out;
  const std::string list = ReadText(folder / "AC.LINES");
  EXPECT_EQ(list.substr(list.find("\nlines of") + 1), "lines of COAST: 5\n1 5\n2 12\n4 250\n5 5\n");
  ASSERT_EQ(RunIn(folder, {"merge", "@B", "@AC", "@BACK"}).status, 0);
  EXPECT_EQ(testing_support::GetBase(folder, "BACK").index, testing_support::GetBase(folder, "COAST").index);
  EXPECT_EQ(testing_support::GetBase(folder, "BACK").points,
            testing_support::GetBase(folder, "COAST").points);
  EXPECT_FALSE(fs::exists(folder / "BACK.LINES"));
}

TEST(SplitMerge, WithoutListsThatFitTheBasesFollowOneAnother) {
  TempDirectory directory;
  const fs::path& folder = directory.Path();
  MakeSample(folder);
  ASSERT_EQ(RunIn(folder, {"split", "@COAST", "@P", "--codes", "5"}).status, 0);
  ASSERT_EQ(RunIn(folder, {"split", "@COAST", "@Q", "--codes", "12,250,450"}).status, 0);
  // Q thinned over chosen codes: its lines in another order, one left out.
  ASSERT_EQ(testing_support::RunPiped(BORVEN_PATH, folder, "Q\nQ2\n2\n450\n12\n0\n").status, 0);
  fs::copy_file(folder / "Q.LINES", folder / "Q2.LINES");
  // A base of another header block, and no list.
  BaseBytes other = testing_support::GetBase(folder, "P");
  other.points[0] ^= 0xff;
  testing_support::PutBase(folder, "X", other);
  struct Case {
    std::vector<std::string> bases;
    const char* warning;             // "" for none
    std::vector<std::string> order;  // the bases whose lines follow one another
  };
  const Case kCases[] = {
      {{"P", "Q2"}, "Q2.LINES lists 3 lines", {"P", "Q2"}},
      {{"P", "P"}, "line 1 of COAST is listed twice", {"P", "P"}},
      {{"Q", "X"}, "X has no line list", {"Q", "X"}},
      {{"COAST", "COAST"}, "", {"COAST", "COAST"}},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.warning);
    std::vector<std::string> arguments = {"merge"};
    for (const std::string& base : row.bases) arguments.push_back("@" + base);
    arguments.push_back("@OUT");
    arguments.push_back("--overwrite");
    const Result merged = RunIn(folder, arguments);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find("one after the other"), std::string::npos) << merged.out;
    if (*row.warning == '\0') {
      EXPECT_EQ(merged.err, "");
    } else {
      EXPECT_NE(merged.err.find(row.warning), std::string::npos) << merged.err;
    }
    // The dump of the merged base: the lines of each base in turn.
    std::string expected;
    std::int64_t line = 0;
    for (const std::string& base : row.order) {
      const std::string dump = RunIn(folder, {"dump", "@" + base}).out;
      std::istringstream rows(dump);
      for (std::string text; std::getline(rows, text);) {
        if (text.rfind("line ", 0) != 0) continue;
        expected += "line " + std::to_string(++line) +
                    text.substr(text.find(':'), text.find(", FirstPoint") - text.find(':')) + "\n";
      }
    }
    std::string got;
    std::istringstream rows(RunIn(folder, {"dump", "@OUT"}).out);
    for (std::string text; std::getline(rows, text);) {
      if (text.rfind("line ", 0) == 0) got += text.substr(0, text.find(", FirstPoint")) + "\n";
    }
    EXPECT_EQ(got, expected);
  }
  // The header block of the first, and a warning that the other's differs.
  const Result merged = RunIn(folder, {"merge", "@X", "@Q", "@OUT", "--overwrite"});
  EXPECT_NE(merged.err.find("the header block bytes of " + (folder / "Q").string() +
                            " differ from those of " + (folder / "X").string()),
            std::string::npos)
      << merged.err;
  EXPECT_EQ(testing_support::GetBase(folder, "OUT").points[0], other.points[0]);
}

TEST(SplitMerge, RefusesWhatItCannotDo) {
  TempDirectory directory;
  MakeSample(directory.Path());
  ASSERT_EQ(RunIn(directory.Path(), {"split", "@COAST", "@P", "--codes", "5"}).status, 0);
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  static const Case kCases[] = {
      {{"split", "@COAST", "@OUT"}, "split needs --window, --codes or --lines"},
      {{"split", "@COAST", "@OUT", "--lines", "4-9"}, "--lines goes beyond the lines of"},
      {{"split", "@COAST", "@COAST.NDX", "--codes", "5"}, "a base it reads"},
      {{"split", "@COAST", "@P", "--codes", "5"}, "exists; give --overwrite"},
      {{"split", "@COAST", "@OUT", "--window", "0,0,1"}, "--window takes two corners"},
      {{"merge", "@COAST"}, "usage: linebase merge"},
      {{"merge", "@COAST", "@KCOAST", "@OUT"}, "merge joins bases of one variant"},
      {{"merge", "@P", "@COAST", "@P"}, "a base it reads"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.message);
    ExpectRefused(directory.Path(), row.arguments, row.message);
  }
}

}  // namespace
}  // namespace linebase_test
