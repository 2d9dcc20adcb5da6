/*
 * Runs the drawing filter from start to finish against files held in memory and a console fed with
 * scripted replies, then checks the bytes of the output base, the transcript and the failure text.
 * A test puts an input base into RunResult::files, calls RunBorven with the replies in the order
 * of the prompts (input base, output base, tolerance, codes), and reads the results from the same
 * RunResult. Expected bases come from the same builder as the inputs, so a comparison covers index
 * records as well as points. The tables kEnds and kStops drive the runs that end early or fail.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "borven/drawing_filter.h"
#include "platform/file_replacement.h"
#include "platform/memory_console.h"
#include "platform/memory_files.h"
#include "support/filter_session.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;

// Input and output share this one file system, so a test must put its input, old output and faults
// into files before RunBorven. A fresh one per run keeps leftovers of one table row from reaching
// the next.
struct RunResult {
  platform::MemoryFileSystem files;
  std::string transcript;
  std::string failure;  // empty after a normal finish

  // Pairs the index file with the point file of one base, in the member order of BaseBytes, so
  // that both can be compared with what a builder returns.
  BaseBytes Output(const std::string& name = "OUT") const {
    return {files.Get(name + ".NDX"), files.Get(name + ".LSF")};
  }
};

// typed: the replies come as typed at a terminal, where a refused one is
// asked again; else as piped in.
void RunBorven(RunResult& run, const std::vector<std::string>& replies, bool typed = false) {
  platform::MemoryConsole console(replies);
  // The mode has to be set before the session starts, since it decides whether the first refused
  // reply ends the run or brings the prompt back.
  if (typed) console.TypeAnswers();
  borven::DrawingFilter program;
  // A stopped run comes back as text instead of an exception, so the transcript below is collected
  // after a failure too.
  run.failure = testing_support::RunSession(console, run.files, program);
  run.transcript = console.Output();
}

// Lines of every kind: 5 and 7 are thinned whole, 450 by pieces, 250 copied.
BaseBuilder SampleInput() {
  BaseBuilder base(false);
  base.Line(5, {{0, 0}, {1, 1}, {2, 0}, {3, 0}}, 1, 2);                          // line 1
  // The middle point is only 0.001 off the straight line, far below the tolerance of 1.01 used
  // with this base. It survives only because code 250 is copied; thinning would drop it.
  base.Line(250, {{0, 0}, {1, 0.001f}, {2, 0}}, 3, 4);                           // line 2
  base.Line(7, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 5, 6);                  // line 3
  // The first five points form a ring that returns to (0, 0), and (9, 9) follows it. At tolerance
  // 1.01 just (0.1, 0.1) goes, as it lies on the straight way from (4, 4) back to (0, 0).
  base.Line(450, {{0, 0}, {4, 0}, {4, 4}, {0.1f, 0.1f}, {0, 0}, {9, 9}}, 7, 8);  // line 4
  // The first value 0 means the line has no points to read. It still takes up a line number, so
  // the next line is 6 and not 5.
  base.Record(0, 5, 5, 9, 10);                                                   // line 5: skipped
  base.Line(5, {{10, 10}, {11, 10.5f}}, 11, 12);                                 // line 6
  return base;
}

TEST(FilterRun, AllLinesInOnePassGiveTheExpectedBytes) {
  RunResult run;
  const BaseBuilder input = SampleInput();
  const BaseBytes in = input.Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  // The code -1 takes every line in one pass and ends the run by itself, so no closing 0 is
  // needed.
  RunBorven(run, {"IN", "OUT", "1.01", "-1"});
  ASSERT_EQ(run.failure, "");

  BaseBuilder expected(false);
  // The point (1, 1) is 1 unit from the line between the ends, just inside 1.01, and is dropped.
  // The point before the last stays even when it lies on that line: (2, 0) here, (3, 0) in the
  // line of code 7.
  expected.Line(5, {{0, 0}, {2, 0}, {3, 0}}, 1, 2);
  expected.Line(250, {{0, 0}, {1, 0.001f}, {2, 0}}, 3, 4);
  expected.Line(7, {{0, 0}, {3, 0}, {4, 0}}, 5, 6);
  expected.Line(450, {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {9, 9}}, 7, 8);
  expected.Line(5, {{10, 10}, {11, 10.5f}}, 11, 12);
  // The pair 11, 12 is the one given with the last line written. Tests whose lines carry no such
  // pair need no HeaderTail.
  expected.HeaderTail(11, 12);
  const BaseBytes want = expected.Build();
  EXPECT_EQ(run.Output().index, want.index);
  EXPECT_EQ(run.Output().points, want.points);
  // The input is untouched.
  EXPECT_EQ(run.files.Get("IN.NDX"), in.index);
  EXPECT_EQ(run.files.Get("IN.LSF"), in.points);
  // The counter shows every line number, the skipped one included.
  EXPECT_NE(run.transcript.find("\n 6 \n"), std::string::npos) << run.transcript;
}

TEST(FilterRun, PassesAccumulateInTheOrderOfTheCodes) {
  RunResult run;
  BaseBuilder input(false);
  input.Line(7, {{1, 1}}).Line(5, {{2, 2}}).Line(7, {{3, 3}}).Line(5, {{4, 4}});
  const BaseBytes in = input.Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  RunBorven(run, {"IN", "OUT", "1", "5", "7", "5", "0"});
  ASSERT_EQ(run.failure, "");
  BaseBuilder expected(false);
  expected.Line(5, {{2, 2}})
      .Line(5, {{4, 4}})
      .Line(7, {{1, 1}})
      .Line(7, {{3, 3}})
      .Line(5, {{2, 2}})
      .Line(5, {{4, 4}});
  EXPECT_EQ(run.Output().index, expected.Build().index);
  EXPECT_EQ(run.Output().points, expected.Build().points);
}

// One scripted dialogue and how it must end. Where headers_written is false, no output index may
// exist afterwards, even if a pass was already done.
struct EndCase {
  const char* id;
  std::vector<std::string> replies;
  bool typed;
  std::string failure;
  bool headers_written;
};

// Running out of replies counts as 0 at the code prompt and is a failure at the earlier ones. A
// refused piped answer stops the run at once, also after a finished pass: in the row with "all",
// code 5 has already been run and OUT.NDX must still not appear. The typed "x" is asked again
// instead, so that row fails for lack of a further reply.
const EndCase kEnds[] = {
    {"code 0 at once", {"IN", "OUT", "2", "0"}, false, "", true},
    {"end of input at the code prompt finishes", {"IN", "OUT", "2"}, false, "", true},
    {"end of input at the tolerance prompt", {"IN", "OUT"}, false, "Input past end: standard input", false},
    {"end of input at the first prompt", {}, false, "Input past end: standard input", false},
    {"a piped number refused",
     {"IN", "OUT", "x", "2", "0"},
     false,
     "Answer refused at ENTER TOLERANCE: \"x\"",
     false},
    {"a piped code refused",
     {"IN", "OUT", "2", "5", "all", "0"},
     false,
     "Answer refused at ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): \"all\"",
     false},
    {"end of input while a typed number is refused",
     {"IN", "OUT", "x"},
     true,
     "Input past end: standard input",
     false},
};

TEST(FilterRun, EndsOfTheDialogue) {
  for (const EndCase& row : kEnds) {
    RunResult run;
    const BaseBytes in = BaseBuilder(false).Line(5, {{1, 1}}).Build();
    run.files.Put("IN.NDX", in.index);
    run.files.Put("IN.LSF", in.points);
    RunBorven(run, row.replies, row.typed);
    EXPECT_EQ(run.failure, row.failure) << row.id;
    if (row.headers_written) {
      // Only the headers: no lines, the input's header block and control points.
      BaseBuilder expected(false);
      expected.LineCount(0);
      EXPECT_EQ(run.Output().index, expected.Build().index) << row.id;
      EXPECT_EQ(run.Output().points, expected.Build().points) << row.id;
    } else {
      EXPECT_FALSE(run.files.Has("OUT.NDX")) << row.id;
    }
  }
}

TEST(FilterRun, TypedNumberRepliesAreAskedAgainUntilTheyAreNumbers) {
  RunResult run;
  const BaseBytes in = BaseBuilder(false).Line(5, {{1, 1}}).Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  // The empty reply, "abc" and "1.5.2" are refused as tolerance, and " 2 " passes with its blanks.
  // Then "x" is refused as code and 0 ends the run, which makes four refusals in all.
  RunBorven(run, {"IN", "OUT", "", "abc", "1.5.2", " 2 ", "x", "0"}, true);
  EXPECT_EQ(run.failure, "");
  const std::string redo = "Redo from start\n";
  std::size_t found = 0, at = 0;
  while ((at = run.transcript.find(redo, at)) != std::string::npos) ++found, ++at;
  EXPECT_EQ(found, 4u) << run.transcript;
}

TEST(FilterRun, TheInputBaseIsRefusedAsOutputAndAskedAgainWhenTyped) {
  RunResult run;
  const BaseBytes in = BaseBuilder(false).Line(5, {{1, 1}}).Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  // The second "IN" is refused as output base, so "OUT" answers the repeated prompt and the later
  // replies keep their places.
  RunBorven(run, {"IN", "IN", "OUT", "1", "-1"}, true);
  ASSERT_EQ(run.failure, "");
  EXPECT_NE(run.transcript.find(
                "THE OUTPUT DATA BASE MUST NOT BE THE INPUT DATA BASE\nENTER PIRANE OUTPUT DATA BASE: "),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(run.files.Get("IN.NDX"), in.index);
  EXPECT_EQ(run.files.Get("IN.LSF"), in.points);
  // A line of one point has nothing to thin, so the output points must equal the input's byte for
  // byte.
  EXPECT_EQ(run.Output().points, in.points);
}

// At a terminal a name that names no base, or one of the other variant, is
// asked again; nothing is created for it.
TEST(FilterRun, ATypedInputBaseThatIsNoneOfTheProgramsIsAskedAgain) {
  RunResult run;
  const BaseBytes in = BaseBuilder(false).Line(5, {{1, 1}}).Build();
  const BaseBytes map = BaseBuilder(true).Line(5, {{40, -75}, {41, -75}, {42, -75}}).Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  run.files.Put("MAP.NDX", map.index);
  run.files.Put("MAP.LSF", map.points);
  // The base name is matched by case and the extension is not: "in.ndx" finds nothing, while
  // "IN.ndx" opens the base IN.
  RunBorven(run, {"NONE", "MAP", "in.ndx", "IN.ndx", "OUT", "1", "-1"}, true);
  ASSERT_EQ(run.failure, "");
  EXPECT_NE(run.transcript.find("ENTER PIRANE INPUT DATA BASE: NONE\nINPUT DATA BASE NOT FOUND: NONE\n"
                                "ENTER PIRANE INPUT DATA BASE: MAP\nMAP IS A MAP DATA BASE: USE TAKVUR\n"
                                "ENTER PIRANE INPUT DATA BASE: in.ndx\nINPUT DATA BASE NOT FOUND: in.ndx\n"
                                "ENTER PIRANE INPUT DATA BASE: IN.ndx\nENTER PIRANE OUTPUT DATA BASE: OUT\n"),
            std::string::npos)
      << run.transcript;
  // The full list of names shows that no refused reply left a file behind, and that no partial
  // file remains.
  EXPECT_EQ(run.files.Names(),
            (std::vector<std::string>{"IN.LSF", "IN.NDX", "MAP.LSF", "MAP.NDX", "OUT.LSF", "OUT.NDX"}));
  EXPECT_EQ(run.Output().points, in.points);
}

TEST(FilterRun, ACorruptLineCountEndsThePassAtTheLastRecord) {
  RunResult run;
  // The header claims 1e30 lines while the index holds the record of one. The pass must stop at
  // the records that exist, or it would count on practically without end.
  const BaseBytes in = BaseBuilder(false).LineCount(1e30).Line(5, {{1, 1}, {2, 2}}).Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  RunBorven(run, {"IN", "OUT", "1", "-1"});
  ASSERT_EQ(run.failure, "");
  // The expected base is built without LineCount, so the output header must carry the count of
  // lines written and not the damaged one copied from the input.
  EXPECT_EQ(run.Output().index, BaseBuilder(false).Line(5, {{1, 1}, {2, 2}}).Build().index);
  EXPECT_EQ(run.transcript.find("\n 2 \n"), std::string::npos) << "no second line visited";
  EXPECT_NE(run.transcript.find("\n 1 \n"), std::string::npos) << run.transcript;
}

TEST(FilterRun, ARangePastThePointFileIsCutThereWithAMessage) {
  RunResult run;
  BaseBuilder input(false);
  // The three points are point records 6 to 8. The line starts at record 7 and claims a range far
  // past 8, so (2, 2) and (3, 3) are what can be read; code 250 keeps thinning out of the result.
  input.Points({{1, 1}, {2, 2}, {3, 3}}).Record(7, 500, 250, 0, 0);
  const BaseBytes in = input.Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  RunBorven(run, {"IN", "OUT", "1", "-1"});
  ASSERT_EQ(run.failure, "");
  EXPECT_NE(
      run.transcript.find("LINE 1 CUT AFTER POINT RECORD 8: ITS RANGE RUNS PAST THE END OF THE POINT FILE\n"),
      std::string::npos)
      << run.transcript;
  EXPECT_EQ(run.Output().points, BaseBuilder(false).Line(250, {{2, 2}, {3, 3}}).Build().points);
}

// A run that stops leaves an old output base as it was and no partial file;
// one that stops while the files are put in place leaves the point file
// without an index file, never an index over points it was not written with.
struct StopCase {
  const char* id;
  // Null when the input itself causes the stop. Otherwise it is called once the input and old
  // output are in place, which the disk limit needs because it is worked out from the size of
  // IN.LSF.
  void (*fault)(platform::MemoryFileSystem& files);
  BaseBytes (*input)();
  std::string failure;
  bool index_left;  // the old index file is still there
};

// Two points under code 5 and a copied line: neither can lose a point, so the output equals this
// input at whatever tolerance.
BaseBytes TwoLines() { return BaseBuilder(false).Line(5, {{1, 1}, {2, 2}}).Line(250, {{3, 3}}).Build(); }
// A start of 0.3 is not 0, so the line is not passed over like one without points, but it rounds
// to record 0, which does not exist, and the run must stop.
BaseBytes RecordZero() { return BaseBuilder(false).Points({{1, 1}}).Record(0.3, 6, 5).Build(); }
// Code 250 is copied, so the output point file grows as large as the input's, about 16000 bytes.
// Thinned, these equal points would shrink to a few and never fill the disk.
BaseBytes ManyPoints() {
  std::vector<std::array<double, 2>> points(2000, {1, 2});
  return BaseBuilder(false).Line(250, points).Build();
}

// In the disk row the limit is twice the size of IN.LSF. The input points take half, and the index
// files and the old base take part of the rest, so a second point file of that size cannot fit. In
// the last row the old index is already gone when the rename of the point file fails, hence
// index_left is false.
const StopCase kStops[] = {
    {"output point file refused",
     [](platform::MemoryFileSystem& f) { f.RefuseOpen("OUT.LSF", "Permission denied"); }, TwoLines,
     "Permission denied: OUT.LSF", true},
    {"a point number rounding to record 0", nullptr, RecordZero, "Bad record number: IN.NDX", true},
    {"a disk that fills up",
     [](platform::MemoryFileSystem& f) { f.LimitTotalBytes(f.Get("IN.LSF").size() * 2); }, ManyPoints,
     "Disk full: OUT.LSF", true},
    {"the point file cannot be renamed into place",
     [](platform::MemoryFileSystem& f) { f.RefuseRenameOnto("OUT.LSF", "Permission denied"); }, TwoLines,
     "Permission denied: OUT.LSF", false},
};

TEST(FilterRun, AStoppedRunLeavesTheOldOutputBaseOrNoIndex) {
  // Code 12 and these points occur in none of the inputs, so old bytes cannot be mistaken for new
  // output.
  const BaseBytes old_base = BaseBuilder(false).Line(12, {{7, 7}, {8, 8}, {9, 9}}, 1, 2).Build();
  for (const StopCase& row : kStops) {
    RunResult run;
    const BaseBytes in = row.input();
    run.files.Put("IN.NDX", in.index);
    run.files.Put("IN.LSF", in.points);
    run.files.Put("OUT.NDX", old_base.index);
    run.files.Put("OUT.LSF", old_base.points);
    if (row.fault) row.fault(run.files);
    RunBorven(run, {"IN", "OUT", "1", "-1"});
    EXPECT_EQ(run.failure, row.failure) << row.id;
    // This holds for every row, the failed rename included: the old points stay until the new file
    // takes their place.
    EXPECT_EQ(run.files.Get("OUT.LSF"), old_base.points) << row.id;
    if (row.index_left) {
      EXPECT_EQ(run.files.Get("OUT.NDX"), old_base.index) << row.id;
    } else {
      EXPECT_FALSE(run.files.Has("OUT.NDX")) << row.id;
    }
    EXPECT_FALSE(run.files.Has("OUT.NDX.partial")) << row.id;
    EXPECT_FALSE(run.files.Has("OUT.LSF.partial")) << row.id;
  }
}

// A second run into a base another run is writing is refused before it
// writes anything; the first run's partial file is left to it.
TEST(FilterRun, ABaseAnotherRunIsWritingIsRefused) {
  RunResult run;
  const BaseBytes in = TwoLines();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  // Stands for the other run. It has to stay alive during RunBorven, as it holds the lock on
  // OUT.NDX.partial; being declared after run, it is also destroyed before the files it refers to.
  platform::FileReplacement other(run.files);
  std::unique_ptr<platform::ByteFile> held = other.Add("OUT.NDX");
  const std::uint8_t mark[3] = {1, 2, 3};
  held->WriteAt(0, mark, 3);
  RunBorven(run, {"IN", "OUT", "1", "-1"});
  EXPECT_EQ(run.failure, "In use by another run: OUT.NDX");
  // The three marked bytes show that the refused run did not truncate or overwrite the file before
  // it found the lock.
  EXPECT_EQ(run.files.Get("OUT.NDX.partial"), (platform::MemoryFileSystem::Bytes{1, 2, 3}));
  EXPECT_TRUE(run.files.Locked("OUT.NDX.partial"));
  EXPECT_FALSE(run.files.Has("OUT.LSF.partial"));
  EXPECT_FALSE(run.files.Has("OUT.NDX"));
}

// What a run that was killed left under the partial names is replaced.
TEST(FilterRun, PartialFilesOfADeadRunAreReplaced) {
  RunResult run;
  const BaseBytes in = TwoLines();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  // These files are present but not locked, which is what sets a dead run apart from the live one
  // in the test above. Any filler byte kept from them would show in the comparison with the input.
  run.files.Put("OUT.NDX.partial", platform::MemoryFileSystem::Bytes(500, 0x55));
  run.files.Put("OUT.LSF.partial", platform::MemoryFileSystem::Bytes(900, 0x66));
  RunBorven(run, {"IN", "OUT", "0", "-1"});
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.Output().index, in.index);
  EXPECT_EQ(run.Output().points, in.points);
  EXPECT_EQ(run.files.Names(), (std::vector<std::string>{"IN.LSF", "IN.NDX", "OUT.LSF", "OUT.NDX"}));
}

TEST(FilterRun, TitleScreenPromptsAnswersAndSummaryInTheTranscript) {
  RunResult run;
  const BaseBytes in = SampleInput().Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  RunBorven(run, {"IN", "OUT", "1.01", "5", "450", "0"});
  const std::string expected_start = "\n" + std::string(28, ' ') + "   B  O  R  V  E  N\n" + "\n" +
                                     std::string(28, ' ') + "    Version 1.0\n" + "\n" +
                                     std::string(28, ' ') + " Release 47-310K\n";
  // The title is compared as the start of the transcript and the dialogue is searched for further
  // on, so the text between the two can change without breaking this test.
  EXPECT_EQ(run.transcript.substr(0, expected_start.size()), expected_start);
  // The passes selected lines 1, 5 and 6, then line 4; line 5 has no points
  // to read and is not written. Of the 6 points of lines 1 and 6 five are
  // kept, of line 4's six five.
  const std::string dialogue =
      "accuracy, or proper execution on all computer systems.\n"
      "ENTER PIRANE INPUT DATA BASE: IN\n"
      "ENTER PIRANE OUTPUT DATA BASE: OUT\n"
      "ENTER TOLERANCE: 1.01\n"
      "\n"
      "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 5\n"
      " 1 \n 2 \n 3 \n 4 \n 5 \n 6 \n"
      "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 450\n"
      " 1 \n 2 \n 3 \n 4 \n 5 \n 6 \n"
      "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 0\n"
      " 4 LINES READ, 3 LINES WRITTEN\n"
      " 12 POINTS READ, 10 POINTS WRITTEN, 83.3% KEPT\n";
  // The share kept is 10 of 12 points, 83.3 percent. The dialogue is one unbroken string, so extra
  // output between the prompts, counters and summary would make the search fail.
  EXPECT_NE(run.transcript.find(dialogue), std::string::npos) << run.transcript;
}

}  // namespace
