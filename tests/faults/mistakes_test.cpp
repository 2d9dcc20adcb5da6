// Mistakes a new user makes, as whole runs of the built programs with piped
// answers: a typo in a script, a base that is not there or of the other
// variant, a parameter file whose projection cannot be set up. Each ends with
// its message and exit status 1, creates nothing and changes nothing; the
// runs that succeed end with their summary.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_run.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BaseBuilder;
using testing_support::BaseBytes;

// The folder every row starts from: a drawing base IN, a map base MAP, old
// output bases of both variants, an index file without its point file, and
// parameter files that set up, do not set up, or end early.
BaseBytes DrawingInput() {
  // Six points in two lines, which the summary of a successful run counts back: 6 read and 5
  // written make the 83.3% expected there. The line of code 5 is the one that gets thinned; the
  // line of code 250 has just its two ends, so it has no point to lose.
  return BaseBuilder(false)
      .Line(5, {{0, 0}, {1, 1}, {2, 0}, {3, 0}}, 1, 2)
      .Line(250, {{5, 5}, {6, 6}}, 3, 4)
      .Build();
}
// Thinned with tolerance 2: the point (1, 1) lies 1 from the chord.
BaseBytes DrawingOutput() {
  // The point (2, 0) stays although it lies on the straight line from (0, 0) to (3, 0), so a
  // thinning that dropped whatever lies within the tolerance of that one chord would fail here.
  // The closing 3, 4 repeats the pair of the last line written.
  return BaseBuilder(false)
      .Line(5, {{0, 0}, {2, 0}, {3, 0}}, 1, 2)
      .Line(250, {{5, 5}, {6, 6}}, 3, 4)
      .HeaderTail(3, 4)
      .Build();
}
// The second point lies 0.001 degree of latitude, about 111 metres, off the parallel that the
// other three share, which is under the 200 metres the map run answers. That run selects code 5
// and then stops with 0, so its summary counts one line, 4 points read and 3 written (75.0%), and
// leaves out the single point of code 250.
BaseBytes MapInput() {
  return BaseBuilder(true)
      .Line(5, {{40, -75}, {40.001, -74.99}, {40, -74.98}, {40, -74.97}})
      .Line(250, {{41, -75}})
      .Build();
}

// The order of the items matters to the damaged copies below: the third is the semi-minor axis,
// and the 75 of the central meridian is followed by its minutes. The expected messages name the
// item at which reading stops.
const std::string kTransverseMercator = "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n";

// Every file written here must also stand in kFixture, since the test compares the whole folder
// with that list. PutBase leaves two files, .NDX and .LSF, for each base name.
void MakeFixture(const fs::path& dir) {
  testing_support::PutBase(dir, "IN", DrawingInput());
  testing_support::PutBase(dir, "MAP", MapInput());
  testing_support::PutBase(dir, "OLD", BaseBuilder(false).Line(12, {{7, 7}, {8, 8}, {9, 9}}, 1, 2).Build());
  testing_support::PutBase(dir, "KOLD", BaseBuilder(true).Line(12, {{41, -74}, {41.5, -74.5}}, 7, 8).Build());
  // A sound index on its own, so that the message has to name HALF.LSF as the part not found.
  testing_support::WriteFile(dir / "HALF.NDX", DrawingInput().index);
  testing_support::WriteText(dir / "TM.PRM", kTransverseMercator);
  // Nothing follows the two axes. The row expects the code 9 to be reported as invalid, so it must
  // be turned down before any further item is read; otherwise the run would end with a
  // past-end-of-file message instead.
  testing_support::WriteText(dir / "P9.PRM", "9\n6378.137, 6356.752314\n");
  // The parallels 30 N and 30 S are equal in size and opposite in sign, the case the set-up
  // refuses with its own two-line message.
  testing_support::WriteText(dir / "PA.PRM", "2\n6378.137, 6356.752314\n30,0,0,N\n30,0,0,S\n75,0,0,W\n");
  // Ends after the degrees of the central meridian, so the next item wanted is its minutes, the
  // one the expected message names.
  testing_support::WriteText(dir / "SHORT.PRM", "1\n6378.2064\n6356.5838\n75\n");
  // An escape sequence stands where the semi-minor axis belongs. The message has to quote it as
  // \x1b[2J and not send it to the screen.
  testing_support::WriteText(dir / "CLEAR.PRM", "1\n6378.2064\n\033[2J\n75,0,0,W\n0.9996\n");
}

// Keep these names in byte order (P9 before PA, .LSF before .NDX): the test compares them as a
// vector with the sorted result of FilesIn. The same list tells the snapshot which files must stay
// unchanged.
const std::vector<std::string> kFixture = {"CLEAR.PRM", "HALF.NDX", "IN.LSF",    "IN.NDX",  "KOLD.LSF",
                                           "KOLD.NDX",  "MAP.LSF",  "MAP.NDX",   "OLD.LSF", "OLD.NDX",
                                           "P9.PRM",    "PA.PRM",   "SHORT.PRM", "TM.PRM"};
// Built from kFixture, which has to be defined above it because objects of one source file are
// initialised in the order they are written. The sort moves the two OUT names from the end to
// their place between OLD.NDX and P9.PRM.
const std::vector<std::string> kWithOut = [] {
  std::vector<std::string> names = kFixture;
  names.insert(names.end(), {"OUT.LSF", "OUT.NDX"});
  std::sort(names.begin(), names.end());
  return names;
}();

// The files of the folder but the run's own (answers, standard output and
// error).
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "answers.txt" && name != "stdout.txt" && name != "stderr.txt") names.push_back(name);
  }
  // A directory iterator gives names in no particular order, so without the sort the comparison
  // with the expected list would depend on the file system.
  std::sort(names.begin(), names.end());
  return names;
}

const char* const kBorven = BORVEN_PATH;
const char* const kTakvur = TAKVUR_PATH;
// Brings its own line break at both ends, so the message before it is written without one.
const std::string kNotChanged = "\nTHE OUTPUT DATA BASE WAS NOT CHANGED\n";

// The prompt already ends in a colon and a space, so the tolerance "1,5" gives: Answer refused at
// ENTER TOLERANCE: "1,5". Pass the answer as it is displayed, with control bytes already written
// as escapes such as \x1b.
std::string Refused(const std::string& prompt, const std::string& answer) {
  return "Answer refused at " + prompt + "\"" + answer + "\"" + kNotChanged;
}

// One run and everything expected of it. A row passes when all the fields after the answers match.
struct MistakeCase {
  const char* id;
  const char* program;
  // A std::string and not a plain pointer because some answers hold a NUL; those rows give the
  // length explicitly, or the text would end at that byte.
  std::string answers;
  // These must follow one another with nothing between them, but other output may come before and
  // after the group.
  std::vector<std::string> lines;  // shown one after the other on standard output
  std::string err;                 // all of standard error
  int status;
  std::vector<std::string> files;  // all files afterwards
  // Left empty where no OUT is expected, and also for the map run that succeeds, whose output is
  // checked by its file names and summary but not by its bytes.
  std::optional<BaseBytes> out;    // OUT, byte for byte
};

// The prompts: "ENTER ...: ".
std::string Prompt(const std::string& what) { return "ENTER " + what + ": "; }
// The program echoes a piped answer right behind its prompt, so rows write a prompt and its answer
// as one line, such as kPiraneInput + "COAST".
const std::string kPiraneInput = Prompt("PIRANE INPUT DATA BASE"),
                  kPiraneOutput = Prompt("PIRANE OUTPUT DATA BASE");
const std::string kKelvoInput = Prompt("KELVO INPUT DATA BASE"),
                  kKelvoOutput = Prompt("KELVO OUTPUT DATA BASE");
const std::string kTolerance = Prompt("TOLERANCE"), kCode = Prompt("CODE TO BE SELECTED(-1=ALL, 0=EXIT)");
const std::string kParameters = Prompt("FILENAME OF PROJECTION PARAMETERS");
const std::string kOpenFailed = "AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE";
const std::string kReentry = "RETURNING TO ALLOW RE-ENTRY.";

// Most refused rows go on with usable answers, so a program that asked again would carry on and be
// caught. With "x", "2", "-1" after OLD it would take the 2 as tolerance and overwrite the old
// base. The row that answers "all" after a pass over code 5 has already thinned lines when it is
// refused, yet expects no OUT file: a finished pass must not leave output behind if the run then
// fails.
const MistakeCase kMistakes[] = {
    {"a decimal comma in a script",
     kBorven,
     "IN\nOUT\n1,5\n-1\n",
     {kTolerance + "1,5", "Redo from start"},
     Refused(kTolerance, "1,5"),
     1,
     kFixture,
     std::nullopt},
    {"a refused answer leaves an old output base",
     kBorven,
     "IN\nOLD\nx\n2\n-1\n",
     {kTolerance + "x", "Redo from start"},
     Refused(kTolerance, "x"),
     1,
     kFixture,
     std::nullopt},
    {"a refused code after a pass",
     kBorven,
     "IN\nOUT\n2\n5\nall\n-1\n",
     {kCode + "all", "Redo from start"},
     Refused(kCode, "all"),
     1,
     kFixture,
     std::nullopt},
    {"a missing input base",
     kBorven,
     "COAST\nOUT\n2\n-1\n",
     {kPiraneInput + "COAST", "INPUT DATA BASE NOT FOUND: COAST"},
     Refused(kPiraneInput, "COAST"),
     1,
     kFixture,
     std::nullopt},
    {"a missing input base named with its extension",
     kTakvur,
     "KCOAST.NDX\nOUT\nTM.PRM\n200\n-1\n",
     {kKelvoInput + "KCOAST.NDX", "INPUT DATA BASE NOT FOUND: KCOAST.NDX"},
     Refused(kKelvoInput, "KCOAST.NDX"),
     1,
     kFixture,
     std::nullopt},
    {"an index file without its point file",
     kBorven,
     "HALF\nOUT\n2\n-1\n",
     {"INPUT DATA BASE NOT FOUND: HALF.LSF"},
     Refused(kPiraneInput, "HALF"),
     1,
     kFixture,
     std::nullopt},
    {"the input named with its extension",
     kBorven,
     "IN.NDX\nOUT\n2\n-1\n",
     {kPiraneInput + "IN.NDX", kPiraneOutput + "OUT"},
     "",
     0,
     kWithOut,
     DrawingOutput()},
    {"the input named with a lower-case extension",
     kBorven,
     "IN.lsf\nOUT\n2\n-1\n",
     {kPiraneOutput + "OUT"},
     "",
     0,
     kWithOut,
     DrawingOutput()},
    {"a map base given to borven",
     kBorven,
     "MAP\nOUT\n2\n-1\n",
     {kPiraneInput + "MAP", "MAP IS A MAP DATA BASE: USE TAKVUR"},
     Refused(kPiraneInput, "MAP"),
     1,
     kFixture,
     std::nullopt},
    {"a drawing base given to takvur",
     kTakvur,
     "IN\nOUT\nTM.PRM\n200\n-1\n",
     {kKelvoInput + "IN", "IN IS A DRAWING DATA BASE: USE BORVEN"},
     Refused(kKelvoInput, "IN"),
     1,
     kFixture,
     std::nullopt},
    {"an old map base named as borven's output",
     kBorven,
     "IN\nKOLD\n2\n-1\n",
     {kPiraneOutput + "KOLD", "KOLD IS A MAP DATA BASE: USE TAKVUR"},
     Refused(kPiraneOutput, "KOLD"),
     1,
     kFixture,
     std::nullopt},
    {"an old drawing base named as takvur's output",
     kTakvur,
     "MAP\nOLD\nTM.PRM\n200\n-1\n",
     {kKelvoOutput + "OLD", "OLD IS A DRAWING DATA BASE: USE BORVEN"},
     Refused(kKelvoOutput, "OLD"),
     1,
     kFixture,
     std::nullopt},
    {"the input base as output",
     kBorven,
     "IN\nIN\n2\n-1\n",
     {kPiraneOutput + "IN", "THE OUTPUT DATA BASE MUST NOT BE THE INPUT DATA BASE"},
     Refused(kPiraneOutput, "IN"),
     1,
     kFixture,
     std::nullopt},
    {"a parameter file that is not there",
     kTakvur,
     "MAP\nOUT\nNO.PRM\n200\n-1\n",
     {kParameters + "NO.PRM", "Path not found: NO.PRM", kOpenFailed, kReentry},
     Refused(kParameters, "NO.PRM"),
     1,
     kFixture,
     std::nullopt},
    {"no parameter file named",
     kTakvur,
     "MAP\nOUT\n\n200\n-1\n",
     {kParameters, "Path not found: (empty name)", kOpenFailed, kReentry},
     Refused(kParameters, ""),
     1,
     kFixture,
     std::nullopt},
    {"a projection code no projection has",
     kTakvur,
     "MAP\nOUT\nP9.PRM\n200\n-1\n",
     {kParameters + "P9.PRM", "", "INVALID PROJECTION - HIT ANY KEY TO CONTINUE" + std::string(33, ' '),
      kOpenFailed, kReentry},
     Refused(kParameters, "P9.PRM"),
     1,
     kFixture,
     std::nullopt},
    {"standard parallels on opposite sides of the equator",
     kTakvur,
     "MAP\nOUT\nPA.PRM\n200\n-1\n",
     {kParameters + "PA.PRM", " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ", " SIDES OF EQUATOR",
      kOpenFailed, kReentry},
     Refused(kParameters, "PA.PRM"),
     1,
     kFixture,
     std::nullopt},
    {"a parameter file that ends early",
     kTakvur,
     "MAP\nOUT\nSHORT.PRM\n200\n-1\n",
     {kParameters + "SHORT.PRM"},
     "Input past end of file: SHORT.PRM (minutes of the central meridian)" + kNotChanged,
     1,
     kFixture,
     std::nullopt},
    // Control bytes of the input are shown as escapes, in the echo of the
    // answer and in every message that quotes it.
    {"a missing input base named with a terminal title sequence",
     kBorven,
     "\033]0;owned\007IN\nOUT\n2\n-1\n",
     {kPiraneInput + "\\x1b]0;owned\\x07IN", "INPUT DATA BASE NOT FOUND: \\x1b]0;owned\\x07IN"},
     Refused(kPiraneInput, "\\x1b]0;owned\\x07IN"),
     1,
     kFixture,
     std::nullopt},
    {"a tolerance holding a NUL",
     kBorven,
     std::string("IN\nOUT\n1\0x\n-1\n", 15),
     {kTolerance + "1\\0x", "Redo from start"},
     Refused(kTolerance, "1\\0x"),
     1,
     kFixture,
     std::nullopt},
    {"a parameter file named with a NUL",
     kTakvur,
     std::string("MAP\nOUT\nTM\0.PRM\n200\n-1\n", 24),
     {kParameters + "TM\\0.PRM", "Path not found: TM\\0.PRM", kOpenFailed, kReentry},
     Refused(kParameters, "TM\\0.PRM"),
     1,
     kFixture,
     std::nullopt},
    {"an output base in a missing folder named with a screen clear",
     kBorven,
     "IN\n\033[2JNO/OUT\n2\n-1\n",
     {kPiraneOutput + "\\x1b[2JNO/OUT"},
     "Path not found: \\x1b[2JNO/OUT.NDX" + kNotChanged,
     1,
     kFixture,
     std::nullopt},
    {"a parameter file whose item clears the screen",
     kTakvur,
     "MAP\nOUT\nCLEAR.PRM\n200\n-1\n",
     {kParameters + "CLEAR.PRM"},
     "Not a number in CLEAR.PRM: \"\\x1b[2J\" (semi-minor axis)" + kNotChanged,
     1,
     kFixture,
     std::nullopt},
    {"a drawing run that succeeds",
     kBorven,
     "IN\nOUT\n2\n-1\n",
     {kCode + "-1", " 1 ", " 2 ", " 2 LINES READ, 2 LINES WRITTEN",
      " 6 POINTS READ, 5 POINTS WRITTEN, 83.3% KEPT"},
     "",
     0,
     kWithOut,
     DrawingOutput()},
    {"a map run that succeeds",
     kTakvur,
     "MAP\nOUT\nTM.PRM\n200\n5\n0\n",
     {kParameters + "TM.PRM", "TRANSVERSE MERCATOR, AXES IN KILOMETRES: THE TOLERANCE IS IN METRES",
      kTolerance + "200", "", kCode + "5", " 1 ", " 2 ", kCode + "0", " 1 LINES READ, 1 LINES WRITTEN",
      " 4 POINTS READ, 3 POINTS WRITTEN, 75.0% KEPT"},
     "",
     0,
     kWithOut,
     std::nullopt},
};

TEST(Mistakes, EachEndsWithItsMessageAndChangesNothing) {
  for (const MistakeCase& row : kMistakes) {
    // A fresh folder for each row, so that a file left or changed by one run cannot affect the
    // next.
    testing_support::TempDirectory dir;
    MakeFixture(dir.Path());
    // Taken before the run, so that Changed() can compare the files with their state at the start.
    const faults::FileSnapshot fixture(dir.Path(), kFixture);
    const faults::Outcome run = faults::RunProgram(row.program, dir.Path(), row.answers);
    // The checks do not stop the loop, so one failing row does not hide the others; the id in the
    // message tells which row it was.
    EXPECT_EQ(run.status, row.status) << row.id << "\n" << run.err;
    EXPECT_EQ(run.err, row.err) << row.id;
    std::string block;
    for (const std::string& line : row.lines) block += line + "\n";
    // The lines are joined with their line ends and searched as one piece, which checks their
    // order and that nothing comes between them. The first may match the tail of a longer output
    // line.
    EXPECT_NE(run.out.find(block), std::string::npos) << row.id << "\n" << run.out;
    // Piped answers give plain text: no control byte but the line ends.
    const std::string controls("\0\a\r\x1b", 4);
    // Looks for NUL, bell, carriage return and escape. The length 4 given to the set is needed
    // because it begins with a NUL; without it the set would be empty and the check would pass on
    // any output.
    EXPECT_EQ(run.out.find_first_of(controls), std::string::npos) << row.id;
    EXPECT_EQ(run.err.find_first_of(controls), std::string::npos) << row.id;
    EXPECT_EQ(fixture.Changed(), "") << row.id;
    // Complements the snapshot, which covers the files that were there before: this one finds
    // files that were added, such as a half-made OUT or a leftover temporary file.
    EXPECT_EQ(FilesIn(dir.Path()), row.files) << row.id;
    if (row.out) {
      const BaseBytes out = testing_support::GetBase(dir.Path(), "OUT");
      EXPECT_EQ(out.index, row.out->index) << row.id;
      EXPECT_EQ(out.points, row.out->points) << row.id;
    }
  }
}

}  // namespace

namespace {

// More threads than the machine has cores: the run keeps that many lines in
// flight, and the thread library says nothing about it.
TEST(Mistakes, MoreThreadsThanCoresRunWithoutWarnings) {
  testing_support::TempDirectory dir;
  std::vector<std::array<double, 2>> points;
  // The second coordinate jumps up by 37 or down by 64 at every step (0, 37, 74, 10, ...), far
  // more than the tolerance of 2, so the line does not collapse into a few long chords. The
  // product stays below 2.6 million and fits an int.
  for (int i = 0; i < 70000; ++i) points.push_back({double(i), double((i * 37) % 101)});
  // Point records 6 to 70005, both included, are the 70000 points. Build makes the record that
  // refers to them; the points themselves are appended afterwards, so their number must agree with
  // this range.
  testing_support::BaseBytes base = BaseBuilder(false).Record(6, 5 + 70000, 5).Build();
  faults::AppendPoints(false, points, base.points);
  testing_support::PutBase(dir.Path(), "IN", base);
  // The library may answer 0 when it cannot tell the number of cores; that counts as one.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Eight cores give 19 threads. The cap of 256 takes effect from 127 cores on, where the formula
  // gives 257.
  const std::string threads = std::to_string(std::min(256u, 2 * cores + 3));
  ::setenv("LINE_THINNING_THREADS", threads.c_str(), 1);
  // The thread count is set just before this run and removed just after it, with no check in
  // between that could return early, so later tests in this process do not inherit it.
  const faults::Outcome run = faults::RunProgram(kBorven, dir.Path(), "IN\nOUT\n2\n-1\n");
  ::unsetenv("LINE_THINNING_THREADS");
  EXPECT_EQ(run.status, 0) << threads << " threads";
  // Standard error must be wholly empty, since a warning from the thread library would show up
  // there while the status stayed 0.
  EXPECT_EQ(run.err, "") << threads << " threads";
  // The summary has to count all the points, so a run that ended well but lost part of the line
  // would fail. How many are written is left open.
  EXPECT_NE(run.out.find(" 70000 POINTS READ"), std::string::npos) << run.out;
}

}  // namespace
