// Whole runs of the built programs at a pseudo-terminal: answers typed there
// are asked again when refused, what is typed ahead during the title is the
// start of the first answer.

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
using testing_support::TempDirectory;
using testing_support::TerminalRun;

void PutBases(const fs::path& dir) {
  testing_support::PutBase(dir, "IN", BaseBuilder(false).Line(5, {{0, 0}, {1, 1}, {2, 0}, {3, 0}}).Build());
  testing_support::PutBase(dir, "MAP",
                           BaseBuilder(true).Line(5, {{40, -75}, {40.1, -75}, {40.2, -75}}).Build());
  testing_support::WriteText(dir / "TM.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");
  testing_support::WriteText(dir / "P9.PRM", "9\n6378.137, 6356.752314\n");
}

// A step of a typed dialogue: what to wait for, then what to type.
struct Step {
  std::string shown;
  std::string typed;
};

void Converse(TerminalRun& run, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    ASSERT_TRUE(run.ReadUntil(step.shown)) << "never shown: " << step.shown << "\n" << run.All();
    run.Type(step.typed);
  }
}

TEST(Terminal, RefusedAnswersAreAskedAgain) {
  TempDirectory dir;
  PutBases(dir.Path());
  TerminalRun run(BORVEN_PATH, dir.Path());
  Converse(run,
           {
               {"ENTER PIRANE INPUT DATA BASE: ", "NONE\r"},
               {"INPUT DATA BASE NOT FOUND: NONE\r\nENTER PIRANE INPUT DATA BASE: ", "MAP\r"},
               {"MAP IS A MAP DATA BASE: USE TAKVUR\r\nENTER PIRANE INPUT DATA BASE: ", "IN\r"},
               {"ENTER PIRANE OUTPUT DATA BASE: ", "IN\r"},
               {"THE OUTPUT DATA BASE MUST NOT BE THE INPUT DATA BASE\r\nENTER PIRANE OUTPUT DATA BASE: ",
                "OUT\r"},
               {"ENTER TOLERANCE: ", "1,5\r"},
               {"Redo from start\r\nENTER TOLERANCE: ", "2\r"},
               {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "all\r"},
               {"Redo from start\r\nENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "-1\r"},
           });
  EXPECT_EQ(run.Wait(), 0) << run.All();
  EXPECT_TRUE(fs::exists(dir.Path() / "OUT.NDX"));
  EXPECT_FALSE(fs::exists(dir.Path() / "NONE.NDX")) << "nothing created for a base that is not there";
  EXPECT_NE(run.All().find(" 1 LINES READ, 1 LINES WRITTEN"), std::string::npos) << run.All();
}

// At a terminal the warnings are on the screen, and a run that finishes
// ends with 0 even over a damaged base: the user has seen it all.
TEST(Terminal, WarningsShowOnTheScreenAndAFinishedRunEndsWithZero) {
  TempDirectory dir;
  testing_support::BaseBytes cut = BaseBuilder(false).LineCount(3).Line(5, {{0, 0}, {1, 1}, {2, 0}}).Build();
  testing_support::PutBase(dir.Path(), "CUT", cut);
  TerminalRun run(BORVEN_PATH, dir.Path());
  Converse(run, {
                    {"ENTER PIRANE INPUT DATA BASE: ", "CUT\r"},
                    {"ENTER PIRANE OUTPUT DATA BASE: ", "OUT\r"},
                    {"ENTER TOLERANCE: ", "1\r"},
                    {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "45\r"},
                    {"CODE 45 SELECTS NO LINE", ""},
                    {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "0\r"},
                });
  EXPECT_EQ(run.Wait(), 0) << run.All();
  EXPECT_NE(
      run.All().find("THE INPUT DATA BASE IS DAMAGED: ITS INDEX HEADER CLAIMS 3 LINES, ITS INDEX FILE HOLDS "
                     "THE RECORDS OF 1"),
      std::string::npos)
      << run.All();
}

TEST(Terminal, AProjectionThatCannotBeSetUpAsksForTheParameterFileAgain) {
  TempDirectory dir;
  PutBases(dir.Path());
  TerminalRun run(TAKVUR_PATH, dir.Path());
  Converse(run,
           {
               {"ENTER KELVO INPUT DATA BASE: ", "MAP\r"},
               {"ENTER KELVO OUTPUT DATA BASE: ", "OUT\r"},
               {"ENTER FILENAME OF PROJECTION PARAMETERS: ", "P9.PRM\r"},
               {"INVALID PROJECTION - HIT ANY KEY TO CONTINUE", "k"},
               {"AN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE\r\nRETURNING TO ALLOW RE-ENTRY.\r\n"
                "ENTER FILENAME OF PROJECTION PARAMETERS: ",
                "NO.PRM\r"},
               {"Path not found: NO.PRM\r\nAN ERROR HAS OCCURRED OPENING PROJECTION PARAMETERS FILE\r\n"
                "RETURNING TO ALLOW RE-ENTRY.\r\nENTER FILENAME OF PROJECTION PARAMETERS: ",
                "TM.PRM\r"},
               {"ENTER TOLERANCE: ", "100\r"},
               {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "-1\r"},
           });
  EXPECT_EQ(run.Wait(), 0) << run.All();
  EXPECT_TRUE(fs::exists(dir.Path() / "OUT.NDX"));
}

// The key that ends the title pause is not an answer; what follows it is,
// shown after the prompt as if typed there.
TEST(Terminal, WhatIsTypedDuringTheTitleStartsTheFirstAnswer) {
  TempDirectory dir;
  PutBases(dir.Path());
  TerminalRun run(BORVEN_PATH, dir.Path());
  Converse(run, {
                    {"proper execution on all computer systems.", "kI"},
                    {"ENTER PIRANE INPUT DATA BASE: I", "N\r"},
                    {"ENTER PIRANE OUTPUT DATA BASE: ", "OUT\r"},
                    {"ENTER TOLERANCE: ", "2\r"},
                    {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "-1\r"},
                });
  EXPECT_EQ(run.Wait(), 0) << run.All();
  EXPECT_TRUE(fs::exists(dir.Path() / "OUT.NDX"));
}

// A base of three lines of codes 5 and 7, and the dialogue of two passes.
const std::vector<Step> kTwoPasses = {
    {"proper execution on all computer systems.", "k"},
    {"ENTER PIRANE INPUT DATA BASE: ", "IN\r"},
    {"ENTER PIRANE OUTPUT DATA BASE: ", "OUT\r"},
    {"ENTER TOLERANCE: ", "2\r"},
    {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "5\r"},
    {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "7\r"},
    {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "0\r"},
};

void PutThreeLines(const fs::path& dir) {
  testing_support::PutBase(
      dir, "IN", BaseBuilder(false).Line(5, {{1, 1}, {2, 2}}).Line(7, {{3, 3}}).Line(5, {{4, 4}}).Build());
}

// On 40 rows the dialogue keeps to rows 1 to 25, which scroll by themselves:
// the second code prompt comes on row 25, not below it, and the terminal is
// given back whole at the end.
TEST(Terminal, ATallerTerminalHoldsTheScreenToItsRows) {
  TempDirectory dir;
  PutThreeLines(dir.Path());
  TerminalRun run(BORVEN_PATH, dir.Path(), 40);
  testing_support::Screen screen(40);
  ASSERT_TRUE(run.ReadUntil("ENTER PIRANE INPUT DATA BASE: "));
  screen.Feed(run.TakeOutput());
  EXPECT_EQ(screen.ScrollTop(), 1);
  EXPECT_EQ(screen.ScrollBottom(), 25);
  run.Type("IN\r");
  Converse(run, {kTwoPasses.begin() + 2, kTwoPasses.end()});
  EXPECT_EQ(run.Wait(), 0) << run.All();
  screen.Feed(run.TakeOutput());
  EXPECT_EQ(screen.ScrollBottom(), 40) << "scroll region given back";
  for (int row = 26; row <= 40; ++row) EXPECT_EQ(screen.Row(row), std::string(80, ' ')) << "row " << row;
  // Each pass's counter on row 25, scrolled up by the line end after the
  // pass; the prompts and the summary below it, the cursor on row 25.
  EXPECT_EQ(screen.At(18, 1, 45), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 5 ");
  EXPECT_EQ(screen.At(19, 1, 4), " 3  ");
  EXPECT_EQ(screen.At(20, 1, 45), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 7 ");
  EXPECT_EQ(screen.At(21, 1, 4), " 3  ");
  EXPECT_EQ(screen.At(22, 1, 45), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 0 ");
  EXPECT_EQ(screen.Row(23).substr(0, 31), " 3 LINES READ, 3 LINES WRITTEN ");
  EXPECT_EQ(screen.Row(24).substr(0, 45), " 4 POINTS READ, 4 POINTS WRITTEN, 100.0% KEPT");
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(Terminal, ASignalGivesATallerTerminalItsRowsBack) {
  TempDirectory dir;
  PutThreeLines(dir.Path());
  TerminalRun run(BORVEN_PATH, dir.Path(), 40);
  testing_support::Screen screen(40);
  ASSERT_TRUE(run.ReadUntil("ENTER PIRANE INPUT DATA BASE: "));
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 128 + SIGINT);
  screen.Feed(run.TakeOutput());
  EXPECT_EQ(screen.ScrollBottom(), 40);
  EXPECT_NE(run.All().find("INTERRUPTED"), std::string::npos);
}

// On 24 rows the screen would not fit: the plain transcript, in which the
// counter runs below the prompts instead of over them.
TEST(Terminal, ASmallerTerminalGetsThePlainTranscript) {
  TempDirectory dir;
  PutThreeLines(dir.Path());
  TerminalRun run(BORVEN_PATH, dir.Path(), 24);
  Converse(run, kTwoPasses);
  EXPECT_EQ(run.Wait(), 0) << run.All();
  EXPECT_EQ(run.All().find('\x1b'), std::string::npos) << "no escape sequence";
  testing_support::Screen screen(24);
  screen.Feed(run.All());
  const int prompt = screen.RowOf("ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 7");
  ASSERT_GT(prompt, 4);
  EXPECT_EQ(screen.At(prompt - 4, 1, 45), "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): 5 ");
  EXPECT_EQ(screen.At(prompt - 3, 1, 4), " 1  ");
  EXPECT_EQ(screen.At(prompt - 1, 1, 4), " 3  ");
  EXPECT_EQ(screen.At(prompt + 1, 1, 4), " 1  ");
}

// Typed at a terminal with the transcript sent to a file: each answer, which
// the terminal shows but the file would not, is written after its prompt.
TEST(Terminal, ATranscriptInAFileGetsEachTypedAnswerOnItsLine) {
  TempDirectory dir;
  PutThreeLines(dir.Path());
  const fs::path log = dir.Path() / "log.txt";
  TerminalRun run(BORVEN_PATH, dir.Path(), 25, 80, {}, log.string());
  const auto shown = [&log](const std::string& text) {
    for (int wait = 0; wait < 1000; ++wait) {
      const testing_support::Bytes bytes = testing_support::ReadFile(log);
      if (std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  const std::vector<Step> steps = {{"ENTER PIRANE INPUT DATA BASE: ", "IN\r"},
                                   {"ENTER PIRANE OUTPUT DATA BASE: ", "OUT\r"},
                                   {"ENTER TOLERANCE: ", "2\r"},
                                   {"ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ", "-1\r"}};
  for (const Step& step : steps) {
    ASSERT_TRUE(shown("\n" + step.shown)) << step.shown;
    run.Type(step.typed);
  }
  EXPECT_EQ(run.Wait(), 0);
  const testing_support::Bytes bytes = testing_support::ReadFile(log);
  const std::string transcript(bytes.begin(), bytes.end());
  EXPECT_NE(transcript.find("ENTER PIRANE INPUT DATA BASE: IN\nENTER PIRANE OUTPUT DATA BASE: OUT\n"
                            "ENTER TOLERANCE: 2\n\nENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): -1\n 1 \n"),
            std::string::npos)
      << transcript;
}

}  // namespace
