// Whole runs of the built programs at a pseudo-terminal: answers typed there
// are asked again when refused, what is typed ahead during the title is the
// start of the first answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
  testing_support::PutBase(dir, "MAP", BaseBuilder(true).Line(5, {{40, -75}, {40.1, -75}, {40.2, -75}}).Build());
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
  Converse(run, {
                    {"ENTER PIRANE INPUT DATA BASE: ", "NONE\r"},
                    {"INPUT DATA BASE NOT FOUND: NONE\r\nENTER PIRANE INPUT DATA BASE: ", "MAP\r"},
                    {"MAP IS A MAP DATA BASE: USE TAKVUR\r\nENTER PIRANE INPUT DATA BASE: ", "IN\r"},
                    {"ENTER PIRANE OUTPUT DATA BASE: ", "IN\r"},
                    {"THE OUTPUT DATA BASE MUST NOT BE THE INPUT DATA BASE\r\nENTER PIRANE OUTPUT DATA BASE: ", "OUT\r"},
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

TEST(Terminal, AProjectionThatCannotBeSetUpAsksForTheParameterFileAgain) {
  TempDirectory dir;
  PutBases(dir.Path());
  TerminalRun run(TAKVUR_PATH, dir.Path());
  Converse(run, {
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

}  // namespace
