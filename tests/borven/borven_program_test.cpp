// Whole runs of the built borven: answers piped in, or typed at a
// pseudo-terminal, and the output base compared byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/terminal_run.h"
#include "support/test_bases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BaseBuilder;
using testing_support::Bytes;

using testing_support::GetBase;
using testing_support::PutBase;
using testing_support::ReadFile;
using testing_support::TempDirectory;
using testing_support::WriteFile;
using Result = testing_support::ProgramResult;

// The answers stand in the order of the questions, one per line: input base, output base,
// tolerance, code.
Result RunPiped(const fs::path& directory, const std::string& answers) {
  return testing_support::RunPiped(BORVEN_PATH, directory, answers);
}

TEST(BorvenProgram, PipedRunWritesTheExpectedBase) {
  TempDirectory dir;
  const testing_support::BaseBytes in = BaseBuilder(false)
                                            .Line(5, {{0, 0}, {1, 1}, {2, 0}, {3, 0}}, 1, 2)
                                            .Line(250, {{5, 5}, {6, 6}}, 3, 4)
                                            .Line(450, {{0, 0}, {4, 0}, {4, 4}, {0.1f, 0.1f}, {0, 0}}, 5, 6)
                                            .Build();
  PutBase(dir.Path(), "IN", in);
  // The code -1 selects all lines.
  const Result result = RunPiped(dir.Path(), "IN\nOUT\n1.01\n-1\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "no escape sequence into a file";

  // Points are numbered anew in the output, so the lines after a thinned one start at lower
  // records than in the input. The header tail repeats the auxiliary values of the last line, 5
  // and 6.
  const testing_support::BaseBytes want = BaseBuilder(false)
                                              .Line(5, {{0, 0}, {2, 0}, {3, 0}}, 1, 2)
                                              .Line(250, {{5, 5}, {6, 6}}, 3, 4)
                                              .Line(450, {{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 5, 6)
                                              .HeaderTail(5, 6)
                                              .Build();
  EXPECT_EQ(ReadFile(dir.Path() / "OUT.NDX"), want.index);
  EXPECT_EQ(ReadFile(dir.Path() / "OUT.LSF"), want.points);
  // A run must leave its input base as it was, down to the byte.
  EXPECT_EQ(ReadFile(dir.Path() / "IN.NDX"), in.index);
  EXPECT_EQ(ReadFile(dir.Path() / "IN.LSF"), in.points);
}

// The first line is given without its line break; the test adds that and the fixed second line.
struct FailureCase {
  const char* id;
  std::string answers;
  std::string first_line;
};

// The error text is compared whole, so an extra message fails the row as much as a missing one.
// The second row ends its answers after the input base, so the question for the output base meets
// the end of the input.
TEST(BorvenProgram, FailuresReportTwoLinesAndExitOne) {
  const FailureCase cases[] = {
      {"output folder missing", "IN\nNO/SUCH/DIR/OUT\n1\n-1\n", "Path not found: NO/SUCH/DIR/OUT.NDX"},
      {"input past end", "IN\n", "Input past end: standard input"},
      {"input that cannot be read", "DIR\nOUT\n1\n-1\n", "Path is a directory: DIR.LSF"},
  };
  for (const FailureCase& row : cases) {
    TempDirectory dir;
    PutBase(dir.Path(), "IN", BaseBuilder(false).Line(5, {{1, 1}}).Build());
    // DIR has a proper index file but a folder where its point file should be, which makes the
    // failure name DIR.LSF and not a missing index.
    WriteFile(dir.Path() / "DIR.NDX", BaseBuilder(false).Build().index);
    fs::create_directory(dir.Path() / "DIR.LSF");
    const Result result = RunPiped(dir.Path(), row.answers);
    EXPECT_EQ(result.status, 1) << row.id;
    EXPECT_EQ(result.err, row.first_line + "\nTHE OUTPUT DATA BASE WAS NOT CHANGED\n") << row.id;
  }
}

// Ties the general terminal run to the borven program, so that a test gives just its working
// directory.
class TerminalRun : public testing_support::TerminalRun {
 public:
  explicit TerminalRun(const fs::path& directory) : testing_support::TerminalRun(BORVEN_PATH, directory) {}
};
using testing_support::Screen;

// Rows and columns of the screen count from 1. The base holds three lines with 2 + 1 + 1 = 4
// points, too few in each line for the thinning to drop one, which gives the 100.0% of the
// summary.
TEST(BorvenProgram, TerminalRunShowsTheScreenAtItsPositions) {
  TempDirectory dir;
  PutBase(dir.Path(), "IN",
          BaseBuilder(false).Line(5, {{1, 1}, {2, 2}}).Line(7, {{3, 3}}).Line(250, {{4, 4}}).Build());
  TerminalRun run(dir.Path());
  Screen screen;

  // This text ends the lowest title row checked below, so once it has arrived the rows above can
  // be compared.
  ASSERT_TRUE(run.ReadUntil("proper execution on all computer systems."));
  screen.Feed(run.TakeOutput());
  EXPECT_EQ(screen.At(4, 29, 19), "   B  O  R  V  E  N");
  EXPECT_EQ(screen.At(6, 29, 15), "    Version 1.0");
  EXPECT_EQ(screen.At(8, 29, 16), " Release 47-310K");
  EXPECT_EQ(screen.At(15, 29, 25), "     DISCLAIMER          ");
  EXPECT_EQ(screen.At(17, 10, 62), "Although program tests have been made, no guarantee (expressed");
  EXPECT_EQ(screen.At(19, 10, 54), "accuracy, or proper execution on all computer systems.");

  // The clock starts before the key is sent, so the limit covers the key's way through the program
  // up to the first question.
  const auto start = std::chrono::steady_clock::now();
  run.Type("k");  // a key ends the title pause early
  ASSERT_TRUE(run.ReadUntil("ENTER PIRANE INPUT DATA BASE: "));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  // The pause reads single keys; the questions after it need the terminal back in line mode.
  EXPECT_TRUE(run.Canonical()) << "terminal restored after the pause";
  screen.Feed(run.TakeOutput());
  EXPECT_EQ(screen.At(1, 1, 30), "ENTER PIRANE INPUT DATA BASE: ");
  EXPECT_EQ(screen.At(4, 29, 19), std::string(19, ' ')) << "title cleared";

  run.Type("IN\r");
  ASSERT_TRUE(run.ReadUntil("ENTER PIRANE OUTPUT DATA BASE: "));
  run.Type("OUT\r");
  ASSERT_TRUE(run.ReadUntil("ENTER TOLERANCE: "));
  run.Type("1\r");
  ASSERT_TRUE(run.ReadUntil("ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): "));
  screen.Feed(run.TakeOutput());
  // The first two questions stand on rows 1 and 2, but the code is asked for on row 24, so what
  // follows it soon scrolls the screen.
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.At(24, 1, 43), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ");
  EXPECT_EQ(screen.At(2, 1, 34), "ENTER PIRANE OUTPUT DATA BASE: OUT");

  run.Type("-1\r");
  EXPECT_EQ(run.Wait(), 0);
  screen.Feed(run.TakeOutput());
  // The counter of the last line on row 25; the pass's line break and the
  // two lines of the summary scrolled the screen by three rows.
  EXPECT_EQ(screen.At(21, 1, 45), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): -1");
  EXPECT_EQ(screen.At(22, 1, 4), " 3  ");
  EXPECT_EQ(screen.Row(23).substr(0, 31), " 3 LINES READ, 3 LINES WRITTEN ");
  EXPECT_EQ(screen.Row(24).substr(0, 45), " 4 POINTS READ, 4 POINTS WRITTEN, 100.0% KEPT");
  // 20 bytes of header and three line records of 20 bytes each.
  EXPECT_EQ(ReadFile(dir.Path() / "OUT.NDX").size(), 80u);
}

// A signal while the title pause reads single keys: the terminal is given
// back as it was, and the run ends with its report and 128 + the signal.
TEST(BorvenProgram, ASignalDuringTheTitlePauseRestoresTheTerminal) {
  TempDirectory dir;
  TerminalRun run(dir.Path());
  ASSERT_TRUE(run.ReadUntil("proper execution on all computer systems."));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
  // Sent before the program has switched to single keys, the signal would find a terminal with
  // nothing to restore, and the test would pass without testing anything. Hence the polling, with
  // a deadline so that it cannot hang.
  while (run.Canonical()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pause never took single keys";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 128 + SIGTERM);
  EXPECT_TRUE(run.Canonical()) << "terminal left in single-key mode";
  // The terminal turns each line break into a carriage return and a line feed, unlike the piped
  // runs, where the same report ends its lines with a plain line feed.
  EXPECT_NE(run.TakeOutput().find("INTERRUPTED\r\nTHE OUTPUT DATA BASE WAS NOT CHANGED\r\n"),
            std::string::npos);
}

}  // namespace
