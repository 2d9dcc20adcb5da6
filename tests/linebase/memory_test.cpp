// linebase on files held in memory: the commands reach the files only
// through the file system they are given, so a whole export and import runs
// without a disk, and a disk that fills up or a file that cannot be opened
// can be staged.

#include <gtest/gtest.h>

#include "linebase/bases/info.h"
#include "linebase_support.h"
#include "platform/file_replacement.h"
#include "platform/memory_files.h"

namespace linebase_test {
namespace {

using platform::MemoryFileSystem;

// A base is two files under one name: the index in .NDX and the points in .LSF. The commands below
// are given the bare name and find both from it.
void PutBase(MemoryFileSystem& files, const std::string& name, const BaseBytes& base) {
  files.Put(name + ".NDX", base.index);
  files.Put(name + ".LSF", base.points);
}

// Gives the bytes as text, so a test can compare a written file with a string literal.
std::string ReadBack(const MemoryFileSystem& files, const std::string& name) {
  const testing_support::Bytes& bytes = files.Get(name);
  return std::string(bytes.begin(), bytes.end());
}

// Three lines, the last with no point, so the tests that use this base also cover a line whose
// range is empty. The coordinates are exact in single precision, which is what a drawing base
// stores (8 bytes a point). The static is built once and lives to the end of the program, so the
// case tables can hold references to it.
const BaseBytes& Drawing() {
  static const BaseBytes base = CanonicalBase(
      false, {{5, {{0, 0}, {1.5, -2.25}, {3, 4}}, 1, 2}, {450, {{0, 0}, {4, 0}, {4, 4}, {0, 0}}}, {250, {}}});
  return base;
}

// Points are given latitude first, as stored. 0.1 and 0.2 have no exact binary form, so the round
// trip through text gives the same bytes only if the export writes enough digits for a double. The
// dump test below counts on the values and the line order.
const BaseBytes& Map() {
  static const BaseBytes base =
      CanonicalBase(true, {{12, {{39.125, -75.5}, {39.25, -75.25}}, 3, 4}, {5, {{0.1, 0.2}}}});
  return base;
}

// The round trip is checked on the bytes of both files, so a change in a record's order, a rounded
// coordinate, a lost line without points or different leading point records would all fail it. The
// export is left to find the variant itself, while the import is told it.
TEST(InMemory, ExportThenImportGivesTheSameBaseAndLeavesOnlyWhatWasAskedFor) {
  struct Case {
    const char* file;
    const char* variant;
    const BaseBytes& base;
  };
  const Case kCases[] = {
      {"lines.geojson", "--drawing", Drawing()},
      {"lines.csv", "--drawing", Drawing()},
      {"lines.geojson", "--map", Map()},
      {"lines.csv", "--map", Map()},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string(row.file) + " " + row.variant);
    MemoryFileSystem files;
    PutBase(files, "IN", row.base);
    const Result exported = LinebaseIn(files, {"export", "IN", row.file});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Result imported = LinebaseIn(files, {"import", row.file, "COPY", row.variant});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(files.Get("COPY.NDX"), row.base.index);
    EXPECT_EQ(files.Get("COPY.LSF"), row.base.points);
    // The list is compared whole and in sorted order, capitals before small letters, so a partial
    // file left behind by either command would fail here.
    EXPECT_EQ(files.Names(),
              (std::vector<std::string>{"COPY.LSF", "COPY.NDX", "IN.LSF", "IN.NDX", row.file}));
  }
}

// Checks the findings field by field on a base with several kinds of damage at once, then checks
// that the info command prints just what WriteInfo makes of the same findings.
TEST(InMemory, InfoOfABaseInMemoryIsTheReportOfItsFindings) {
  MemoryFileSystem files;
  testing_support::BaseBuilder builder(false);
  builder
      .Line(5, {{1, 1}, {2, 2}})  // line 1: records 6-7
      .Record(0, 3, 12)           // line 2: skipped by the filters
      .Record(7, 50, 450)         // line 3: past the end of the point file
      .LineCount(4.5);            // not whole, and more than the index holds
  PutBase(files, "B", builder.Build());
  // Puts the index again under the same name with one byte more. The lambda takes a copy of the
  // bytes first, because Put replaces the very file they are read from.
  files.Put("B.NDX", [&] {
    testing_support::Bytes index = files.Get("B.NDX");
    index.push_back(0);  // a partly present last record
    return index;
  }());

  // The steps of the info command taken one by one: find the files, settle the variant, examine.
  // The variant has to match the --drawing given to the command below, or the two reports would
  // not be comparable, and float is the coordinate type of a drawing base.
  const linebase::BaseLocation location = linebase::LocateInputBase(files, "B");
  const linebase::VariantChoice choice =
      linebase::ChooseVariant(files, location, linebase::Variant::kDrawing);
  const linebase::BaseFindings<float> findings = linebase::Examine<float>(files, location, choice);
  EXPECT_TRUE(findings.index_record_partial);
  EXPECT_TRUE(findings.line_count_not_whole);
  // The count of 4.5 is held against 4 records, the three whole ones and the partly present one,
  // so it is too large as well as not whole.
  EXPECT_TRUE(findings.line_count_beyond_index);
  EXPECT_FALSE(findings.index_empty);
  EXPECT_FALSE(findings.point_record_partial);
  EXPECT_FALSE(findings.records_used_beyond_file);
  // Nothing can lie after the line count here, since the count already reaches past the last
  // record.
  EXPECT_FALSE(findings.records_after_line_count.has_value());
  EXPECT_EQ(findings.line_records, 4);  // the partly present record counts
  EXPECT_EQ(findings.summary.lines, 4);
  EXPECT_EQ(findings.summary.points, 3);  // 2 + none + record 7 only
  EXPECT_EQ(findings.summary.non_positive.examples, (std::vector<std::int64_t>{2, 4}));  // 4: zeros
  EXPECT_EQ(findings.summary.past_end.examples, std::vector<std::int64_t>{3});

  std::ostringstream report;
  linebase::WriteInfo(findings, report);
  const Result info = LinebaseIn(files, {"info", "B", "--drawing"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, report.str());
  EXPECT_EQ(LineWith(info.out, "inconsistencies"), "inconsistencies 5");
}

// Each command has to fail with status 1, name the file it could not write and take away whatever
// it had begun. The import words its message differently: the reason comes first, then the file of
// the base that did not fit.
TEST(InMemory, AFullDiskEndsTheCommandWithNoFileLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case kCases[] = {
      {"export", {"export", "IN", "out.geojson"}, "linebase: cannot write out.geojson: Disk full\n"},
      {"compare drawing",
       {"compare", "IN", "IN", "both.svg"},
       "linebase: cannot write both.svg: Disk full\n"},
      {"import", {"import", "in.csv", "COPY", "--drawing"}, "linebase: Disk full: COPY.LSF\n"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem files;
    PutBase(files, "IN", Drawing());
    files.PutText("in.csv", "line,code,x,y\n1,5,0,0\n1,5,1,1\n");
    const std::vector<std::string> before = files.Names();
    // Room for a few bytes only beyond what is there.
    std::uint64_t total = 0;
    for (const std::string& name : before) total += files.Get(name).size();
    // The limit is set once the inputs are in place and counts them, so it is met only by what the
    // command writes. Ten bytes are too few for each output: the point file of the import alone
    // needs 5 leading records and 2 points of 8 bytes, 56 in all.
    files.LimitTotalBytes(total + 10);
    const Result result = LinebaseIn(files, row.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, row.message);
    // Neither the output nor a partial file of it may remain, and the inputs must still be there.
    EXPECT_EQ(files.Names(), before);
  }
}

// The bad coordinate comes after a good line, so the import fails when it has already taken in
// data. With --overwrite the old base may be replaced, but only by a complete new one, so both old
// files must stay byte for byte.
TEST(InMemory, AnImportThatFailsKeepsTheBaseItWasToReplace) {
  MemoryFileSystem files;
  PutBase(files, "OUT", Drawing());
  // Rows are counted with the heading as row 1, which makes the line with "east" row 3.
  files.PutText("in.csv", "line,code,x,y\n1,5,0,0\n2,6,east,1\n");
  const Result result = LinebaseIn(files, {"import", "in.csv", "OUT", "--drawing", "--overwrite"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "linebase: in.csv row 3: coordinate \"east\" is not a number\n");
  EXPECT_EQ(files.Get("OUT.NDX"), Drawing().index);
  EXPECT_EQ(files.Get("OUT.LSF"), Drawing().points);
  EXPECT_EQ(files.Names(), (std::vector<std::string>{"OUT.LSF", "OUT.NDX", "in.csv"}));
}

// Covers an input of import, the point file of a base and the partial files that outputs are first
// written to. For a partial file the message names the output the user asked for, out.csv or the
// base COPY, and not the .partial name that was refused.
TEST(InMemory, FilesThatCannotBeOpenedAreToldWithTheSystemsReason) {
  struct Case {
    const char* refused;
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case kCases[] = {
      {"in.csv",
       {"import", "in.csv", "COPY", "--drawing"},
       "linebase: cannot open in.csv: Permission denied\n"},
      {"IN.LSF", {"info", "IN"}, "linebase: cannot open IN.LSF: Permission denied\n"},
      {"out.csv.partial",
       {"export", "IN", "out.csv"},
       "linebase: cannot create out.csv: Permission denied\n"},
      {"COPY.NDX.partial",
       {"import", "in.csv", "COPY", "--drawing"},
       "linebase: cannot create the base COPY: Permission denied\n"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.refused);
    MemoryFileSystem files;
    PutBase(files, "IN", Drawing());
    files.PutText("in.csv", "line,code,x,y\n1,5,0,0\n");
    // Set after the files are put in place, so that it bears on the opens of the command and the
    // test's own setup is done by then.
    files.RefuseOpen(row.refused, "Permission denied");
    const std::vector<std::string> before = files.Names();
    const Result result = LinebaseIn(files, row.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, row.message);
    // In the COPY.NDX.partial row this also covers the other file of the base: if its partial file
    // was opened first, it must be gone again.
    EXPECT_EQ(files.Names(), before);
  }
}

// Checks the text of dump to the letter, with both orders of coordinates, and the forms that
// --lines takes: one line (1), a closed range (2-2) and a range to the end (2-).
TEST(InMemory, DumpLabelsThePointsInTheStoredOrderAndRefusesLinesBeyondTheBase) {
  struct Case {
    const char* name;
    const BaseBytes& base;
    std::vector<std::string> options;
    std::string out;  // the whole of it, or the start when cut
    bool cut;
    std::string err;
  };
  // With no lines CanonicalBase sets no header tail, as there is no last line whose auxiliary
  // values it could repeat.
  static const BaseBytes kEmpty = CanonicalBase(true, {});
  constexpr char kMapHeader[] =
      "# B: map base, 2 lines; each line record, then its points in the order the base stores them: point "
      "latitude "
      "longitude (latitude first)\n";
  constexpr char kBeyond[] = "linebase: --lines %s goes beyond the lines of B: it has %s\n";
  const auto beyond = [&](const std::string& range, const std::string& has) {
    std::string text = kBeyond;
    text.replace(text.find("%s"), 2, range);
    text.replace(text.find("%s"), 2, has);
    return text;
  };
  const Case kCases[] = {
      {"a map base: latitude, longitude",
       Map(),
       {},
       std::string(kMapHeader) +
           "line 1: code 12, aux1 3, aux2 4, FirstPoint 6, LastPoint 7, 2 points\n1 39.125 -75.5\n2 39.25 "
           "-75.25\n"
           "line 2: code 5, aux1 0, aux2 0, FirstPoint 8, LastPoint 8, 1 point\n1 0.1 0.2\n",
       false,
       ""},
      {"a drawing base: x, y",
       Drawing(),
       {"--lines", "1"},
       "# B: drawing base, 3 lines; each line record, then its points in the order the base stores them: "
       "point x y\n"
       "line 1: code 5, aux1 1, aux2 2, FirstPoint 6, LastPoint 8, 3 points\n1 0 0\n2 1.5 -2.25\n3 3 4\n",
       false,
       ""},
      {"the last line to the end", Map(), {"--lines", "2-"}, std::string(kMapHeader) + "line 2:", true, ""},
      {"the last line by number", Map(), {"--lines", "2-2"}, std::string(kMapHeader) + "line 2:", true, ""},
      {"a range past the last line",
       Map(),
       {"--lines", "2-3"},
       "",
       false,
       beyond("2-3", "2 lines (2- gives the lines from 2 to its last)")},
      {"one line past the last", Map(), {"--lines", "3"}, "", false, beyond("3", "2 lines")},
      {"from a line past the last to the end", Map(), {"--lines", "5-"}, "", false, beyond("5-", "2 lines")},
      {"a base without lines, all of it", kEmpty, {}, "# B: map base, 0 lines;", true, ""},
      {"a base without lines, a line asked for", kEmpty, {"--lines", "1-"}, "", false, beyond("1-", "none")},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem files;
    PutBase(files, "B", row.base);
    std::vector<std::string> arguments = {"dump", "B"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const Result result = LinebaseIn(files, arguments);
    // A row succeeds exactly when it expects no message, so the table needs no status of its own.
    EXPECT_EQ(result.status, row.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, row.err);
    if (row.cut) {
      EXPECT_EQ(result.out.substr(0, row.out.size()), row.out);
    } else {
      // For a refused range the expected text is empty, so not even the heading may be printed
      // before the refusal.
      EXPECT_EQ(result.out, row.out);
    }
  }
}

TEST(InMemory, InfoOfAMapBaseFindsPointsThatAreNoPositionOnTheGlobe) {
  constexpr char kFinding[] =
      "points that are no position on the globe (latitude beyond 90 degrees north or south, longitude beyond "
      "360 east "
      "or west, or not a finite number; x, y of a drawing base read as a map base?): ";
  struct Case {
    const char* name;
    bool map;
    std::vector<TestLine> lines;  // as stored
    std::string inconsistency;    // the line info gives, or "" for none at all
  };
  const Case kCases[] = {
      {"the poles and longitudes of 360 are positions",
       true,
       {{5, {{90, -360}, {-90, 360}}}, {450, {{0, 0}, {45.5, 190}, {0, 0}}}},
       ""},
      {"a latitude of a drawing's y",
       true,
       {{5, {{10, 10}}}, {5, {{5000, 12}, {6000, 12}}}},
       std::string(kFinding) +
           "1 line (2); the first, line 2 point 1: latitude 5000 lies beyond 90 degrees north or "
           "south"},
      {"longitude and latitude beyond, in two lines",
       true,
       {{5, {{10, 10}, {10, -360.5}}}, {5, {{1, 1}}}, {12, {{-90.25, 0}}}},
       std::string(kFinding) +
           "2 lines (1, 3); the first, line 1 point 2: longitude -360.5 lies beyond 360 degrees "
           "east or west"},
      {"a drawing base's x, y are no degrees", false, {{5, {{5000, 12}, {6000, -9000}}}}, ""},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem files;
    PutBase(files, "B", CanonicalBase(row.map, row.lines));
    // The variant is stated so that the same kind of numbers is read as degrees in one row and as
    // plain x, y in another, whatever info would choose by itself.
    const Result info = LinebaseIn(files, {"info", "B", row.map ? "--map" : "--drawing"});
    ASSERT_EQ(info.status, 0) << info.err;
    if (row.inconsistency.empty()) {
      EXPECT_EQ(LineWith(info.out, "inconsistencies"), "inconsistencies none");
    } else {
      // The count of 1 goes with the next check: LineWith returns the first matching line only, so
      // a second finding would otherwise go unseen.
      EXPECT_EQ(LineWith(info.out, "inconsistencies"), "inconsistencies 1");
      EXPECT_EQ(LineWith(info.out, "  - "), "  - " + row.inconsistency);
    }
  }
}

// An export goes to out.csv.partial and takes the place of out.csv only when complete. The rows
// differ in what is found there at the start: nothing, a leftover that no run holds, or an output
// that a live run has claimed.
TEST(InMemory, AnExportIsWrittenAsAPartialFileThatReplacesTheOldOneWhole) {
  struct Case {
    const char* name;
    const char* left;  // the partial file of an earlier run, left in place, or nullptr
    bool held;         // another run is writing the output
    const char* err;
  };
  const Case kCases[] = {
      {"an old output replaced", nullptr, false, ""},
      {"a partial file left by a run that died is taken over", "out.csv.partial", false, ""},
      {"an output another run is writing is refused", nullptr, true,
       "linebase: cannot create out.csv: In use by another run\n"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem files;
    PutBase(files, "IN", Drawing());
    files.PutText("out.csv", "old output\n");
    if (row.left != nullptr) files.PutText(row.left, "half of an export\n");
    // Plays the other run. It claims the output only through Add, and it has to outlive the
    // command, which must find the claim still held.
    platform::FileReplacement other(files);
    if (row.held) other.Add("out.csv");
    const Result result = LinebaseIn(files, {"export", "IN", "out.csv"});
    EXPECT_EQ(result.status, row.held ? 1 : 0);
    if (row.held) {
      EXPECT_EQ(result.err, row.err);
      // The other run lets go before the contents and names are checked, so the final list may
      // hold no partial file of either run.
      other.Abandon();
      EXPECT_EQ(ReadBack(files, "out.csv"), "old output\n");
    } else {
      // The line of no point is written so by the filters: no damage to tell.
      EXPECT_EQ(result.err, "");
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // new file begins with the export's heading, in place of the old text or the leftover half.
      EXPECT_EQ(ReadBack(files, "out.csv").rfind("# linebase drawing base IN\n", 0), 0u);
    }
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"IN.LSF", "IN.NDX", "out.csv"}));
  }
}

// A line whose range reads no point is told once, unless it is a line written
// with no point (LastPoint one below FirstPoint).
TEST(InMemory, AnExportTellsTheLinesWhoseRangesReadNoPoint) {
  struct Case {
    const char* name;
    double first, last;
    const char* err;
  };
  const char* const kTold =
      "linebase: 1 line(s) of IN have no readable points (see linebase info); exported with their code and "
      "no points\n";
  // From 8 to 7 is how an empty line is written, and it passes without a word. From 8 to 6 is two
  // below and so counts as damage. From 0 to 7 is told too, although records 6 and 7 exist,
  // because a FirstPoint must be above 0.
  const Case kCases[] = {
      {"a line written with no point", 8, 7, ""},
      {"a range reversed by more than one", 8, 6, kTold},
      {"a FirstPoint of 0", 0, 7, kTold},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem files;
    PutBase(files, "IN",
            testing_support::BaseBuilder(false)
                .Line(5, {{0, 0}, {1, 1}})
                .Record(row.first, row.last, 250)
                .Build());
    const Result result = LinebaseIn(files, {"export", "IN", "out.csv"});
    // Unreadable ranges are a warning, not a failure: the export still ends with status 0. The
    // next check compares the whole of the message text, so telling the line twice would fail.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, row.err);
  }
}

}  // namespace
}  // namespace linebase_test
