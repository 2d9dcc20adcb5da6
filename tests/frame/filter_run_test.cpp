#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "borven/drawing_filter.h"
#include "platform/memory_console.h"
#include "platform/memory_files.h"
#include "support/filter_session.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;

struct RunResult {
  platform::MemoryFileSystem files;
  std::string transcript;
  std::string failure;  // empty after a normal finish

  BaseBytes Output(const std::string& name = "OUT") const {
    return {files.Get(name + ".NDX"), files.Get(name + ".LSF")};
  }
};

void RunBorven(RunResult& run, const std::vector<std::string>& replies) {
  platform::MemoryConsole console(replies);
  borven::DrawingFilter program;
  run.failure = testing_support::RunSession(console, run.files, program);
  run.transcript = console.Output();
}

// Lines of every kind: 5 and 7 are thinned whole, 450 by pieces, 250 copied.
BaseBuilder SampleInput() {
  BaseBuilder base(false);
  base.Line(5, {{0, 0}, {1, 1}, {2, 0}, {3, 0}}, 1, 2);                             // line 1
  base.Line(250, {{0, 0}, {1, 0.001f}, {2, 0}}, 3, 4);                              // line 2
  base.Line(7, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 5, 6);                     // line 3
  base.Line(450, {{0, 0}, {4, 0}, {4, 4}, {0.1f, 0.1f}, {0, 0}, {9, 9}}, 7, 8);     // line 4
  base.Record(0, 5, 5, 9, 10);                                                      // line 5: skipped
  base.Line(5, {{10, 10}, {11, 10.5f}}, 11, 12);                                    // line 6
  return base;
}

TEST(FilterRun, AllLinesInOnePassGiveTheExpectedBytes) {
  RunResult run;
  const BaseBuilder input = SampleInput();
  const BaseBytes in = input.Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  RunBorven(run, {"IN", "OUT", "1.01", "-1"});
  ASSERT_EQ(run.failure, "");

  BaseBuilder expected(false);
  expected.Line(5, {{0, 0}, {2, 0}, {3, 0}}, 1, 2);
  expected.Line(250, {{0, 0}, {1, 0.001f}, {2, 0}}, 3, 4);
  expected.Line(7, {{0, 0}, {3, 0}, {4, 0}}, 5, 6);
  expected.Line(450, {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {9, 9}}, 7, 8);
  expected.Line(5, {{10, 10}, {11, 10.5f}}, 11, 12);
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
  expected.Line(5, {{2, 2}}).Line(5, {{4, 4}}).Line(7, {{1, 1}}).Line(7, {{3, 3}}).Line(5, {{2, 2}}).Line(5, {{4, 4}});
  EXPECT_EQ(run.Output().index, expected.Build().index);
  EXPECT_EQ(run.Output().points, expected.Build().points);
}

struct EndCase {
  const char* id;
  std::vector<std::string> replies;
  std::string failure;
  bool headers_written;
};

const EndCase kEnds[] = {
    {"code 0 at once", {"IN", "OUT", "2", "0"}, "", true},
    {"end of input at the code prompt finishes", {"IN", "OUT", "2"}, "", true},
    {"end of input at the tolerance prompt", {"IN", "OUT"}, "Input past end", false},
    {"end of input at the first prompt", {}, "Input past end", false},
    {"end of input while a number is refused", {"IN", "OUT", "x"}, "Input past end", false},
};

TEST(FilterRun, EndsOfTheDialogue) {
  for (const EndCase& row : kEnds) {
    RunResult run;
    const BaseBytes in = BaseBuilder(false).Line(5, {{1, 1}}).Build();
    run.files.Put("IN.NDX", in.index);
    run.files.Put("IN.LSF", in.points);
    RunBorven(run, row.replies);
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

TEST(FilterRun, NumberRepliesAreAskedAgainUntilTheyAreNumbers) {
  RunResult run;
  RunBorven(run, {"IN", "OUT", "", "abc", "1.5.2", " 2 ", "x", "0"});
  EXPECT_EQ(run.failure, "");
  const std::string redo = "Redo from start\n";
  std::size_t found = 0, at = 0;
  while ((at = run.transcript.find(redo, at)) != std::string::npos) ++found, ++at;
  EXPECT_EQ(found, 4u) << run.transcript;
}

TEST(FilterRun, TheInputBaseIsRefusedAsOutput) {
  RunResult run;
  const BaseBytes in = BaseBuilder(false).Line(5, {{1, 1}}).Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  RunBorven(run, {"IN", "IN", "OUT", "1", "-1"});
  ASSERT_EQ(run.failure, "");
  EXPECT_NE(run.transcript.find("THE OUTPUT DATA BASE MUST NOT BE THE INPUT DATA BASE\nENTER PIRANE OUTPUT DATA BASE: "),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(run.files.Get("IN.NDX"), in.index);
  EXPECT_EQ(run.files.Get("IN.LSF"), in.points);
  EXPECT_EQ(run.Output().points, in.points);
}

TEST(FilterRun, AMissingInputBaseIsCreatedEmptyAndFilteredAsNoLines) {
  RunResult run;
  RunBorven(run, {"NONE", "OUT", "1", "-1"});
  ASSERT_EQ(run.failure, "");
  EXPECT_TRUE(run.files.Has("NONE.NDX"));
  EXPECT_EQ(run.files.Get("OUT.NDX").size(), 20u);
  EXPECT_EQ(run.files.Get("OUT.LSF").size(), 40u);
}

TEST(FilterRun, ACorruptLineCountEndsThePassAtTheLastRecord) {
  RunResult run;
  const BaseBytes in = BaseBuilder(false).LineCount(1e30).Line(5, {{1, 1}, {2, 2}}).Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  RunBorven(run, {"IN", "OUT", "1", "-1"});
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.Output().index, BaseBuilder(false).Line(5, {{1, 1}, {2, 2}}).Build().index);
  EXPECT_EQ(run.transcript.find(" 2 "), std::string::npos) << "no second line visited";
}

TEST(FilterRun, ARangePastThePointFileIsCutThereWithAMessage) {
  RunResult run;
  BaseBuilder input(false);
  input.Points({{1, 1}, {2, 2}, {3, 3}}).Record(7, 500, 250, 0, 0);
  const BaseBytes in = input.Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  RunBorven(run, {"IN", "OUT", "1", "-1"});
  ASSERT_EQ(run.failure, "");
  EXPECT_NE(run.transcript.find("LINE 1 CUT AFTER POINT RECORD 8: ITS RANGE RUNS PAST THE END OF THE POINT FILE\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(run.Output().points, BaseBuilder(false).Line(250, {{2, 2}, {3, 3}}).Build().points);
}

TEST(FilterRun, FailuresStopBeforeTheHeadersAreWritten) {
  RunResult run;
  const BaseBytes in = BaseBuilder(false).Line(5, {{1, 1}, {2, 2}}).Build();
  run.files.Put("IN.NDX", in.index);
  run.files.Put("IN.LSF", in.points);
  run.files.RefuseOpen("OUT.LSF", "Permission denied");
  RunBorven(run, {"IN", "OUT", "1", "-1"});
  EXPECT_EQ(run.failure, "Permission denied: OUT.LSF");

  RunResult bad;
  BaseBuilder input(false);
  input.Points({{1, 1}}).Record(0.3, 6, 5);
  const BaseBytes corrupt = input.Build();
  bad.files.Put("IN.NDX", corrupt.index);
  bad.files.Put("IN.LSF", corrupt.points);
  RunBorven(bad, {"IN", "OUT", "1", "-1"});
  EXPECT_EQ(bad.failure, "Bad record number");
  EXPECT_EQ(bad.files.Get("OUT.NDX").size(), 0u) << "no header written";
}

TEST(FilterRun, TitleScreenAndPromptsInTheTranscript) {
  RunResult run;
  RunBorven(run, {"IN", "OUT", "1", "0"});
  const std::string expected_start =
      "\n" + std::string(28, ' ') + "   B  O  R  V  E  N\n" + "\n" + std::string(28, ' ') + "    Version 1.0\n" + "\n" +
      std::string(28, ' ') + " Release 47-310K\n";
  EXPECT_EQ(run.transcript.substr(0, expected_start.size()), expected_start);
  const std::string dialogue =
      "accuracy, or proper execution on all computer systems.\n"
      "ENTER PIRANE INPUT DATA BASE: \n"
      "ENTER PIRANE OUTPUT DATA BASE: \n"
      "ENTER TOLERANCE: \n"
      "\n"
      "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): \n";
  EXPECT_NE(run.transcript.find(dialogue), std::string::npos) << run.transcript;
}

}  // namespace
