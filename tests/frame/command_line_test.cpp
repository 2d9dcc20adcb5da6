// Whole runs of the built programs given their answers as flags: the output
// bases are byte for byte those of the dialogue with the same answers, the
// summary comes on standard output and the warnings on standard error,
// refusals and usage mistakes end with their messages and exit statuses,
// --help and --version touch no file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::ProgramResult;
using testing_support::TempDirectory;
using Points = std::vector<std::array<double, 2>>;

// Table rows store these very pointers, and the equivalence test tells the programs apart with a
// plain pointer comparison. A row that spelled the path out again could compare unequal, so name
// the program through these constants.
const char* const kBorven = BORVEN_PATH;
const char* const kTakvur = TAKVUR_PATH;
// Ends in a newline because expected error texts are compared whole. It must stay above kMistakes,
// whose rows are built from it when the file's constants are initialised in order.
const std::string kNotChanged = "THE OUTPUT DATA BASE WAS NOT CHANGED\n";

// A zigzag of n points from (x0, y0), as (first, second).
Points Zigzag(int n, double x0, double y0, double step, double height) {
  // The second coordinate runs through 0, 1 and 2 times the height and drops back: with height 0.4
  // and y0 of 0 it goes 0, 0.4, 0.8, 0, 0.4. Thinning thus has corners to keep or drop, depending
  // on the tolerance.
  Points points;
  for (int i = 0; i < n; ++i) points.push_back({x0 + i * step, y0 + (i % 3) * height});
  return points;
}

// Lines of the three kinds, and (a damaged base) a last range that runs past
// the point file.
BaseBytes Base(bool map, bool damaged = true) {
  // Map points lie near 40, -75, on the meridian that TM.PRM names, and take far smaller steps,
  // because takvur's tolerance is in metres while borven's here is in the units of the points.
  const double x = map ? 40 : 0, y = map ? -75 : 0, step = map ? 0.001 : 1, height = map ? 0.0005 : 0.4;
  Points ring = Zigzag(12, x, y, step, height);
  ring.push_back(ring.front());
  BaseBuilder base(map);
  // The codes pick the treatment: 5 and 12 are thinned as one line, 450 piece by piece, 250 is
  // copied unchanged. The last two arguments differ from line to line, so swapped lines would show
  // in the index.
  base.Line(5, Zigzag(30, x, y, step, height), 1, 2)
      .Line(450, ring, 3, 4)
      .Line(250, Zigzag(5, x, y, step, height), 5, 6)
      .Line(12, Zigzag(20, x + step, y, step, height / 2), 7, 8);
  // The lines hold 30 + 13 + 5 + 20 = 68 points, and with the 5 added here the last point record
  // is number 73. A changed point count above must be changed here too, and in the messages below
  // that quote 73.
  const double last = 5.0 + 30 + 13 + 5 + 20;
  // The range 71 to 83 starts inside the point file and ends ten records past it, so records 71 to
  // 73 can still be read. It is the fifth line and also has code 5, so passes over code 5 or over
  // all lines meet it.
  if (damaged) base.Record(last - 2, last + 10, 5, 9, 9);
  return base.Build();
}

// Both bases are the damaged kind, so a completed run on them ends with status 3, not 0; a test
// that needs sound bases puts them over these afterwards. P9.PRM is there to be refused: takvur
// cannot set up a projection from it.
void MakeFolder(const fs::path& dir) {
  testing_support::PutBase(dir, "IN", Base(false));
  testing_support::PutBase(dir, "MAP", Base(true));
  testing_support::WriteText(dir / "TM.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");
  testing_support::WriteText(dir / "P9.PRM", "9\n6378.137, 6356.752314\n");
}

// The newline is dropped from each line, and one at the end of the text adds no empty last line,
// so the last element is the last line printed. Empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One run described twice, as flags and as dialogue answers. The two must ask for the same work,
// since the test compares the resulting bases byte for byte.
struct EquivalentCase {
  const char* program;
  std::vector<std::string> flags;
  std::string answers;  // of the same run in the dialogue
  bool quiet;
  bool reads_cut_line;  // a pass reads line 5, whose range runs past the point file
};

// A missing code list and "all" both match the answer -1, while a list becomes one answer per
// code, closed by 0. The list is split at commas only, so "12, 250,5" is matched by an answer "
// 250" that keeps its blank.
const EquivalentCase kEquivalents[] = {
    {kBorven, {"-i", "IN", "-o", "OUT", "-t", "0.3"}, "IN\nOUT\n0.3\n-1\n", false, true},
    {kBorven,
     {"--input=IN", "--output=OUT", "--tolerance=0.3", "--codes=450,5"},
     "IN\nOUT\n0.3\n450\n5\n0\n",
     false,
     true},
    {kBorven,
     {"-i", "IN.NDX", "-o", "OUT", "-t", "0", "-c", "12, 250,5", "--threads", "3"},
     "IN.NDX\nOUT\n0\n12\n 250\n5\n0\n",
     false,
     true},
    {kBorven, {"-t", "1", "-c", "all", "-o", "OUT", "-i", "IN", "--quiet"}, "IN\nOUT\n1\n-1\n", true, true},
    {kBorven, {"-i", "IN", "-o", "OUT", "-t", "1", "-c", "0"}, "IN\nOUT\n1\n0\n", false, false},
    {kTakvur,
     {"-i", "MAP", "-o", "OUT", "-p", "TM.PRM", "-t", "20"},
     "MAP\nOUT\nTM.PRM\n20\n-1\n",
     false,
     true},
    {kTakvur,
     {"--input", "MAP", "--output", "OUT", "--projection", "TM.PRM", "--tolerance", "5", "-c", "5,450,250"},
     "MAP\nOUT\nTM.PRM\n5\n5\n450\n250\n0\n",
     false,
     true},
    {kTakvur,
     {"-i", "MAP", "-o", "OUT", "-p", "TM.PRM", "-t", "50", "--quiet", "-c", "12"},
     "MAP\nOUT\nTM.PRM\n50\n12\n0\n",
     true,
     false},
};

// The 73 comes from the counts in Base(). Unlike kNotChanged, these messages have no newline,
// because they are compared with the output of Lines(); kMistakes adds the newlines itself.
const std::string kCutLine =
    "LINE 5 CUT AFTER POINT RECORD 73: ITS RANGE RUNS PAST THE END OF THE POINT FILE";
// The leading blank is part of the message; the comparisons are exact.
const std::string kCutSummary = " 1 LINES CUT, 0 LINES NOT READ: THEIR RANGES RUN PAST THE LAST POINT RECORD";
// Said before the first pass, whichever codes the passes select.
const std::string kPastLine =
    "THE INPUT DATA BASE IS DAMAGED: 1 LINES RUN PAST THE END OF ITS POINT FILE, WHICH HOLDS 73 POINT "
    "RECORDS";
constexpr int kDamagedInput = 3;  // the exit status of a run over a damaged base
const std::string kEcho = "TRANSVERSE MERCATOR, AXES IN KILOMETRES: THE TOLERANCE IS IN METRES";

// Each row runs the program in two folders with the same contents, once by flags and once by
// answers. The dialogue's run then serves as the model: its base, its summary and its count of
// cut-line messages say what the flag run must give.
TEST(CommandLine, FlagsGiveTheBaseOfTheDialogueWithTheSameAnswers) {
  for (const EquivalentCase& row : kEquivalents) {
    std::string id = fs::path(row.program).filename().string();
    for (const std::string& flag : row.flags) id += " " + flag;
    // Both runs write a base called OUT, so each needs a folder of its own; in a shared one the
    // second would find the first one's output.
    TempDirectory flags, dialogue;
    MakeFolder(flags.Path());
    MakeFolder(dialogue.Path());
    // Standard input is empty here, so a program that wrongly began the dialogue would get no
    // answers.
    const ProgramResult by_flags = testing_support::RunPiped(row.program, flags.Path(), "", row.flags);
    const ProgramResult by_answers = testing_support::RunPiped(row.program, dialogue.Path(), row.answers);
    // Every row's input has line 5 running past its point file.
    const int status = kDamagedInput;
    // A failed ASSERT ends the whole test, later rows included. The checks below it need two
    // completed runs.
    ASSERT_EQ(by_flags.status, status) << id << "\n" << by_flags.err;
    ASSERT_EQ(by_answers.status, status) << id << "\n" << by_answers.err;
    // In the dialogue the warnings belong to the transcript on standard output, so standard error
    // stays empty even though the base is damaged.
    EXPECT_EQ(by_answers.err, "") << id;
    const BaseBytes got = testing_support::GetBase(flags.Path(), "OUT");
    const BaseBytes want = testing_support::GetBase(dialogue.Path(), "OUT");
    // Two empty indexes would compare equal, so the model base must be shown to hold something
    // first.
    EXPECT_FALSE(want.index.empty()) << id;
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing the binary bytes
    // of both files.
    EXPECT_TRUE(got.index == want.index) << id;
    EXPECT_TRUE(got.points == want.points) << id;
    // The lines of the run, without the dialogue: the summary on standard
    // output (none when quiet), the warnings on standard error, quiet or not:
    // the damage before the passes, the cut range of the last line, each time
    // a pass reads it, and the summary's line of cut lines. The transcript holds them all, in that
    // order at its end. (In the transcript a line's message follows the
    // counter of the line before.)
    const std::vector<std::string> printed = Lines(by_flags.out);
    const std::vector<std::string> warned = Lines(by_flags.err);
    const std::vector<std::string> transcript = Lines(by_answers.out);
    // When a pass read the cut line, the transcript ends with kCutSummary after the two summary
    // lines; otherwise the summary itself comes last.
    const std::size_t summary_warnings = row.reads_cut_line ? 1 : 0;
    // Guards the iterator arithmetic that follows, which would step before the beginning of a
    // shorter transcript.
    ASSERT_GE(transcript.size(), 2 + summary_warnings) << id;
    // Points at the first of the two summary lines. In a transcript of 20 lines with a cut line
    // this is index 17: 17 and 18 are the summary, 19 is kCutSummary.
    const auto summary = transcript.end() - 2 - static_cast<std::ptrdiff_t>(summary_warnings);
    // takvur tells the projection first, as the dialogue after its file.
    std::vector<std::string> lines_printed;
    // Compares pointers, not text; it holds because the rows were filled from kTakvur itself.
    if (row.program == kTakvur) {
      lines_printed.push_back(kEcho);
      EXPECT_NE(std::find(transcript.begin(), transcript.end(), kEcho), transcript.end()) << id;
    }
    lines_printed.insert(lines_printed.end(), summary, summary + 2);
    // Quiet silences the projection line as well as the summary, so standard output must be wholly
    // empty.
    if (row.quiet) {
      EXPECT_EQ(by_flags.out, "") << id;
    } else {
      EXPECT_EQ(printed, lines_printed) << id << "\n" << by_flags.out;
    }
    // A message in the transcript may stand behind the counter of the line before, so only the end
    // of a line can be compared. The size test comes first because the unsigned subtraction would
    // wrap round for a line shorter than the message.
    const auto ends_with = [](const std::string& line, const std::string& end) {
      return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    // Counts how often the dialogue's passes read the cut line; the flag run must give the same
    // number of warnings on standard error.
    const auto cut_lines = std::count_if(transcript.begin(), transcript.end(),
                                         [&](const std::string& line) { return ends_with(line, kCutLine); });
    EXPECT_EQ(cut_lines > 0, row.reads_cut_line) << id;
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), kPastLine), transcript.end()) << id;
    std::vector<std::string> warnings(static_cast<std::size_t>(cut_lines), kCutLine);
    warnings.insert(warnings.begin(), kPastLine);
    if (row.reads_cut_line) {
      EXPECT_EQ(transcript.back(), kCutSummary) << id;
      warnings.push_back(kCutSummary);
    }
    EXPECT_EQ(warned, warnings) << id << "\n" << by_flags.err;
  }
}

std::string Usage(const std::string& program, bool projection) {
  // "usage: " has 7 characters and a blank follows the name, hence 8: for borven the 14 blanks put
  // "[--threads N]" right under "-i". The text is compared exactly, so the blanks count.
  const std::string indent(program.size() + 8, ' ');
  return "usage: " + program + " -i IN -o OUT" + (projection ? " -p FILE" : "") +
         " -t T [-c LIST] [--overwrite] [--quiet]\n" + indent + "[--threads N]\n       " + program +
         " [--threads N]\n       " + program + " --help | --version\n";
}

// Status 2 marks a usage mistake, 1 a refusal, and 3 a completed run over the damaged base.
// out_replaced makes sense only together with old_output, since it is judged against the old base.
struct MistakeCase {
  const char* id;
  const char* program;
  std::vector<std::string> flags;
  int status;
  std::string err;  // all of it; for a usage mistake its first line, the usage follows
  bool old_output;  // an old OUT is there
  bool out_replaced;
};

// In the flags, \033 and \007 are the control bytes themselves; in the messages, \\x1b and \\x07
// are four printed characters each, so the terminal never receives the bytes. For "5,x" the pass
// over code 5 runs before x is read, which is why its warnings precede the refusal, yet the old
// base must remain. Codes after -1 or 0 are refused before any pass.
const MistakeCase kMistakes[] = {
    {"without the tolerance",
     kBorven,
     {"-i", "IN", "-o", "OUT"},
     2,
     "borven: without a dialogue these are required: --tolerance\n",
     false,
     false},
    {"only the codes",
     kBorven,
     {"-c", "5"},
     2,
     "borven: without a dialogue these are required: --input, --output, --tolerance\n",
     false,
     false},
    {"without the projection",
     kTakvur,
     {"-i", "MAP", "-o", "OUT", "-t", "5"},
     2,
     "takvur: without a dialogue these are required: --projection\n",
     false,
     false},
    {"a flag no program has",
     kBorven,
     {"-i", "IN", "-o", "OUT", "-t", "5", "--fast"},
     2,
     "borven: The following argument was not expected: --fast\n",
     false,
     false},
    {"an argument without a flag",
     kTakvur,
     {"MAP", "OUT"},
     2,
     "takvur: The following arguments were not expected: OUT MAP\n",
     false,
     false},
    {"a flag without its value",
     kBorven,
     {"-i", "IN", "-o", "OUT", "-t"},
     2,
     "borven: --tolerance: 1 required T missing\n",
     false,
     false},
    {"no threads",
     kBorven,
     {"-i", "IN", "-o", "OUT", "-t", "5", "--threads", "0"},
     2,
     "borven: --threads: Value 0 not in range 1 to 256\n",
     false,
     false},
    {"an old output base without --overwrite",
     kBorven,
     {"-i", "IN", "-o", "OUT", "-t", "5"},
     1,
     "OUT exists: give --overwrite to replace it\n" + kNotChanged,
     true,
     false},
    {"an old output base with --overwrite",
     kTakvur,
     {"-i", "MAP", "-o", "OUT", "-p", "TM.PRM", "-t", "5", "--overwrite"},
     kDamagedInput,
     kPastLine + "\n" + kCutLine + "\n" + kCutSummary + "\n",
     true,
     true},
    {"a missing input base",
     kBorven,
     {"-i", "NONE", "-o", "OUT", "-t", "5"},
     1,
     "INPUT DATA BASE NOT FOUND: NONE\nAnswer refused at --input: \"NONE\"\n" + kNotChanged,
     false,
     false},
    {"a missing input base named with a terminal title sequence",
     kBorven,
     {"-i", "\033]0;owned\007NONE", "-o", "OUT", "-t", "5"},
     1,
     "INPUT DATA BASE NOT FOUND: \\x1b]0;owned\\x07NONE\nAnswer refused at --input: "
     "\"\\x1b]0;owned\\x07NONE\"\n" +
         kNotChanged,
     false,
     false},
    {"an unknown flag holding a screen clear",
     kBorven,
     {"-i", "IN", "-o", "OUT", "-t", "5", "--\033[2J"},
     2,
     "borven: The following argument was not expected: --\\x1b[2J\n",
     false,
     false},
    {"a map base to borven, quietly",
     kBorven,
     {"-i", "MAP", "-o", "OUT", "-t", "5", "--quiet"},
     1,
     "MAP IS A MAP DATA BASE: USE TAKVUR\nAnswer refused at --input: \"MAP\"\n" + kNotChanged,
     false,
     false},
    {"the input as output",
     kBorven,
     {"-i", "IN", "-o", "IN", "-t", "5", "--overwrite"},
     1,
     "THE OUTPUT DATA BASE MUST NOT BE THE INPUT DATA BASE\nAnswer refused at --output: \"IN\"\n" +
         kNotChanged,
     false,
     false},
    {"a tolerance that is no number",
     kBorven,
     {"-i", "IN", "-o", "OUT", "-t", "1,5"},
     1,
     "Redo from start\nAnswer refused at --tolerance: \"1,5\"\n" + kNotChanged,
     false,
     false},
    {"a code that is no number after a pass",
     kBorven,
     {"-i", "IN", "-o", "OUT", "-t", "1", "-c", "5,x", "--overwrite"},
     1,
     kPastLine + "\n" + kCutLine + "\nRedo from start\nAnswer refused at --codes: \"x\"\n" + kNotChanged,
     true,
     false},
    {"a code after -1, which ends the run",
     kBorven,
     {"-i", "IN", "-o", "OUT", "-t", "1", "-c", "5,-1,450"},
     2,
     "borven: --codes 5,-1,450: the run ends at -1 (all lines), so 450 after it would never be used\n",
     false,
     false},
    {"codes after 0",
     kTakvur,
     {"-i", "MAP", "-o", "OUT", "-p", "TM.PRM", "-t", "5", "-c", "0, 5,450"},
     2,
     "takvur: --codes 0, 5,450: the run ends at 0, so 5,450 after it would never be used\n",
     false,
     false},
    {"a projection that cannot be set up",
     kTakvur,
     {"-i", "MAP", "-o", "OUT", "-p", "P9.PRM", "-t", "5"},
     1,
     "AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE\nRETURNING TO ALLOW RE-ENTRY.\n"
     "Answer refused at --projection: \"P9.PRM\"\n" +
         kNotChanged,
     false,
     false},
};

TEST(CommandLine, MistakesEndWithTheirMessagesAndStatus) {
  for (const MistakeCase& row : kMistakes) {
    const bool projection = std::string(row.program) == kTakvur;
    // One line of two points, unlike anything Base() gives, so the index shows whether OUT is
    // still the old base.
    const BaseBytes old = BaseBuilder(projection).Line(12, {{41, -74}, {41.5, -74.5}}, 7, 8).Build();
    TempDirectory dir;
    MakeFolder(dir.Path());
    if (row.old_output) testing_support::PutBase(dir.Path(), "OUT", old);
    const ProgramResult run = testing_support::RunPiped(row.program, dir.Path(), "", row.flags);
    EXPECT_EQ(run.status, row.status) << row.id << "\n" << run.err;
    const std::string program = projection ? "takvur" : "borven";
    // Only usage mistakes are followed by the usage text; the other rows list their whole standard
    // error.
    EXPECT_EQ(run.err, row.status == 2 ? row.err + Usage(program, projection) : row.err) << row.id;
    if (row.status == 2) {
      EXPECT_EQ(run.out, "") << row.id;
    }
    const BaseBytes out = testing_support::GetBase(dir.Path(), "OUT");
    // This branch must come before the one for old_output, because the row that replaces the base
    // has both flags set.
    if (row.out_replaced) {
      EXPECT_FALSE(out.index == old.index) << row.id;
      // All five lines count, the cut one included: it is shortened, not left out.
      EXPECT_NE(run.out.find(" 5 LINES READ, 5 LINES WRITTEN"), std::string::npos) << row.id << "\n"
                                                                                   << run.out;
    } else if (row.old_output) {
      EXPECT_TRUE(out.index == old.index && out.points == old.points) << row.id << ": the old base left";
    } else {
      EXPECT_FALSE(fs::exists(dir.Path() / "OUT.NDX")) << row.id;
    }
    // Opening a missing input must not create it.
    EXPECT_FALSE(fs::exists(dir.Path() / "NONE.NDX")) << row.id;
    EXPECT_FALSE(fs::exists(dir.Path() / "OUT.NDX.partial")) << row.id;
  }
}

// A code that selects no line is warned of after its pass, and the run
// ends with the status of a run with warnings; -1 after codes is no mistake.
TEST(CommandLine, ACodeThatSelectsNoLineIsWarnedOf) {
  // Only whether out is empty is used: it says if the warning belongs on standard output, as in
  // the dialogue, or must be absent there. err is compared whole.
  struct Row {
    const char* program;
    std::vector<std::string> flags;  // none: the answers are piped
    std::string answers;
    std::string out;  // what standard output holds of the warning
    std::string err;
  };
  const std::string warning = "CODE 45 SELECTS NO LINE\n";
  const Row rows[] = {
      {kBorven, {"-i", "IN", "-o", "OUT", "-t", "1", "-c", "12,45"}, "", "", warning},
      {kBorven, {"-i", "IN", "-o", "OUT", "-t", "1", "-c", "45", "--quiet"}, "", "", warning},
      {kTakvur, {"-i", "MAP", "-o", "OUT", "-p", "TM.PRM", "-t", "5", "-c", "45,12"}, "", "", warning},
      {kBorven, {}, "IN\nOUT\n1\n45\n12\n0\n", warning, ""},
      {kBorven, {"-i", "IN", "-o", "OUT", "-t", "1", "-c", "12,250"}, "", "", ""},
  };
  for (const Row& row : rows) {
    std::string id = fs::path(row.program).filename().string();
    for (const std::string& flag : row.flags) id += " " + flag;
    TempDirectory dir;
    MakeFolder(dir.Path());
    // Sound bases replace the damaged ones of MakeFolder. Otherwise the damage warnings would join
    // standard error and the status would speak of the damage.
    testing_support::PutBase(dir.Path(), "IN", Base(false, false));
    testing_support::PutBase(dir.Path(), "MAP", Base(true, false));
    const ProgramResult run = testing_support::RunPiped(row.program, dir.Path(), row.answers, row.flags);
    // Status 4 is expected if the warning is due on either stream, 0 if on neither; the last row,
    // with codes 12 and 250, is the clean one.
    EXPECT_EQ(run.status, row.err.empty() && row.out.empty() ? 0 : 4) << id << "\n" << run.err;
    EXPECT_EQ(run.err, row.err) << id;
    EXPECT_EQ(run.out.find(warning) != std::string::npos, !row.out.empty()) << id << "\n" << run.out;
    // The warning does not hold the result back: the base is written even when 45 is the only
    // code.
    EXPECT_TRUE(fs::exists(dir.Path() / "OUT.NDX")) << id;
  }
}

TEST(CommandLine, HelpAndVersionPrintAndTouchNoFile) {
  for (const bool projection : {false, true}) {
    const std::string program = projection ? "takvur" : "borven";
    for (const char* flag : {"--help", "-h", "--version"}) {
      TempDirectory dir;
      // "-i IN" alone would be a usage mistake, and no base IN exists, so status 0 shows that
      // these flags are acted on before the others are checked.
      const ProgramResult run =
          testing_support::RunPiped(projection ? kTakvur : kBorven, dir.Path(), "", {flag, "-i", "IN"});
      EXPECT_EQ(run.status, 0) << program << " " << flag;
      EXPECT_EQ(run.err, "") << program << " " << flag;
      std::vector<std::string> files;
      for (const auto& entry : fs::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
      // A directory iterator gives its entries in no fixed order. The three expected names are
      // files of the test run itself, for its input and its two output streams.
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, (std::vector<std::string>{"answers", "stderr.txt", "stdout.txt"}))
          << program << " " << flag;
      if (std::string(flag) == "--version") {
        EXPECT_EQ(run.out, program + " 1.0 (release 47-310K)\n");
        continue;
      }
      EXPECT_NE(run.out.find(Usage(program, projection)), std::string::npos) << run.out;
      for (const char* line :
           {"  -i,--input IN ", "  -o,--output OUT ", "  -t,--tolerance T ", "  -c,--codes LIST ",
            "  --overwrite ", "  --quiet ", "  --threads N ", "  --version ", "  -h,--help ",
            "  1 to 99     thinned as one line\n",
            "  400 to 499  thinned piece by piece (a piece ends where its first point recurs)\n",
            "  any other   copied unchanged\n",
            "Exit status: 0 a clean run; 3 the new base is in place, but the input base is\n"}) {
        // The newline put in front ties each text to the start of a line, so a flag merely
        // mentioned inside another description does not count.
        EXPECT_NE(run.out.find(std::string("\n") + line), std::string::npos) << program << ": " << line;
      }
      EXPECT_EQ(run.out.find("-p,--projection FILE") != std::string::npos, projection) << run.out;
      // Run from the build tree, with no guide installed beside it: the page
      // alone, no path of the build machine (the installed guide: the
      // install test).
      EXPECT_NE(run.out.find("\nThe user guide: filters.md\n"), std::string::npos) << run.out;
    }
  }
}

// --threads wins over the variable, which is not even read then.
TEST(CommandLine, TheThreadsFlagWinsOverTheVariable) {
  ::setenv("LINE_THINNING_THREADS", "many", 1);
  TempDirectory dir;
  MakeFolder(dir.Path());
  // "many" is no thread count, so this run can succeed only if the variable is ignored. The three
  // runs share a folder and therefore write to different output names.
  const ProgramResult with_flag = testing_support::RunPiped(
      kBorven, dir.Path(), "", {"-i", "IN", "-o", "OUT", "-t", "1", "--threads", "2"});
  // The counter-check: without the flag the same variable must stop the run, which proves that it
  // reaches the program at all.
  const ProgramResult without =
      testing_support::RunPiped(kBorven, dir.Path(), "", {"-i", "IN", "-o", "OUT2", "-t", "1"});
  const ProgramResult dialogue =
      testing_support::RunPiped(kBorven, dir.Path(), "IN\nOUT3\n1\n-1\n", {"--threads", "1"});
  ::unsetenv("LINE_THINNING_THREADS");
  // The variable is cleared before the first check, so no other test in this process inherits it,
  // whatever fails here.
  EXPECT_EQ(with_flag.status, kDamagedInput) << with_flag.err;
  EXPECT_EQ(dialogue.status, kDamagedInput) << dialogue.err;
  EXPECT_NE(dialogue.out.find("ENTER PIRANE INPUT DATA BASE: IN"), std::string::npos)
      << "--threads alone: the dialogue";
  // A bad value in the variable is a refusal, status 1, whereas a bad --threads value is a usage
  // mistake, status 2.
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err,
            "Bad thread count in LINE_THINNING_THREADS: many (a whole number from 1 to 256)\n" + kNotChanged);
  // OUT was made with 2 threads from flags and OUT3 with 1 thread from answers; the thread count
  // must not change a byte of the points.
  EXPECT_TRUE(testing_support::GetBase(dir.Path(), "OUT").points ==
              testing_support::GetBase(dir.Path(), "OUT3").points);
}

}  // namespace
