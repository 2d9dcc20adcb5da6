/*
 * Checks how the text of a projection parameter file becomes a code and numbered parameter slots,
 * and how bad files are handled. Strings are read through a TextItemReader, while a MemoryConsole
 * records output and key waits. Two kinds of failure are kept apart: an invalid code is reported
 * on the console and returns false, but a missing, non-numeric or overflowing item throws
 * platform::RunFailure. DmsToDegrees is tested by itself at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/failure.h"
#include "platform/memory_console.h"
#include "platform/text_items.h"
#include "projlib/projection_parameters.h"

namespace projlib {
namespace {

// Every slot is prefilled with this, so a slot the reader leaves alone shows.
constexpr double kUntouched = 7777.0;

// One file text with the code and slots it must yield. Items may be split by commas or line ends,
// so the rows mix both layouts. In these rows N, n, E and e give a positive angle and other text a
// negative one: 33,0,0,NORTH reads as -33.
struct ParameterFileCase {
  const char* id;
  const char* contents;
  int code;
  // The axes go in slots 1 and 2, then the remaining values in file order, then zeros up to slot 8
  // where a code has fewer. Slot 9 keeps the prefill in each row except that of code 7.
  double slots[10];  // slot 0 unused
};

// clang-format off
const ParameterFileCase kParameterFiles[] = {
    {"code 1, one item a line, W", "1\n6378206.4\n6356583.8\n12\n30\n0\nW\n0.9996\n",
     1, {0, 6378206.4, 6356583.8, -12.5, 0.9996, 0, 0, 0, 0, kUntouched}},
    {"code 1, lower-case e", "1,6378206.4,6356583.8\n12,30,0,e\n0.9996\n",
     1, {0, 6378206.4, 6356583.8, 12.5, 0.9996, 0, 0, 0, 0, kUntouched}},
    {"code 6 reads as code 1; negative degrees keep the letter's sign", "6\n1,1\n-12, 30, 0, \"E\"\n1\n",
     6, {0, 1, 1, 12.5, 1, 0, 0, 0, 0, kUntouched}},
    {"code 2: -45 N, 90 minutes, EAST is not east", "2,7,8\n-45,0,0,\"N\"\n10,90,0,N\n1,2,36,EAST\n",
     2, {0, 7, 8, 45, 11.5, -(1 + 2.0 / 60 + 36.0 / 3600), 0, 0, 0, kUntouched}},
    {"code 3: NORTH and S are south, n is north", "3,7,8\n33,0,0,NORTH\n45,0,0,S\n96,0,0,W\n",
     3, {0, 7, 8, -33, -45, -96, 0, 0, 0, kUntouched}},
    {"code 8: blank lines and an empty letter item", "8,7,8\n\n10,0,0,n\n20,30,0,\n  \n5,0,0,E\n",
     8, {0, 7, 8, 10, -20.5, 5, 0, 0, 0, kUntouched}},
    {"code 4, one item a line: an empty line is the empty letter", "4\n6378206.4\n6356583.8\n75\n0\n0\n\n",
     4, {0, 6378206.4, 6356583.8, -75, 0, 0, 0, 0, 0, kUntouched}},
    {"code 2, one item a line: blank lines between the groups are skipped",
     "2\n7\n8\n\n29\n30\n0\nN\n\n45\n30\n0\nN\n \n96\n0\n0\nW\n",
     2, {0, 7, 8, 29.5, 45.5, -96, 0, 0, 0, kUntouched}},
    {"code 4 ends after one longitude; slot 4 reads 0", "4,6378206.4,6356583.8,180,0,0,E\n",
     4, {0, 6378206.4, 6356583.8, 180, 0, 0, 0, 0, 0, kUntouched}},
    {"code 5", "5,7,8,96,0,0,w\n",
     5, {0, 7, 8, -96, 0, 0, 0, 0, 0, kUntouched}},
    {"code 7 fills all nine slots", "7,7,8,0.9996\n40,0,0,N\n-75,0,0,W\n30,0,0,S\n10,0,0,E\n50,0,0,N\n20,0,0,W\n",
     7, {0, 7, 8, 0.9996, 40, -75, -30, 10, 50, -20}},
};
// clang-format on

TEST(ReadProjectionParameters, ReadsTheItemsOfEachCodeWithTheirSigns) {
  for (const ParameterFileCase& row : kParameterFiles) {
    platform::TextItemReader file("PARAMS.DAT", row.contents);
    platform::MemoryConsole console;
    ProjectionParameters parameters;
    // With no slot starting at 0, a 0 found after the call must have been written by the reader.
    for (int slot = 1; slot <= 9; ++slot) parameters[slot] = kUntouched;
    int code = -99;
    EXPECT_TRUE(ReadProjectionParameters(file, console, code, parameters)) << row.id;
    EXPECT_EQ(code, row.code) << row.id;
    for (int slot = 1; slot <= 9; ++slot) {
      EXPECT_DOUBLE_EQ(parameters[slot], row.slots[slot]) << row.id << ", slot " << slot;
    }
    EXPECT_EQ(console.Output(), "") << row.id;
    EXPECT_EQ(console.Waits(), 0) << row.id;
  }
}

// A rejected file still changes the outputs: its code and both axes are stored and slots 3 to 8
// are zeroed although the call returns false. Callers must therefore test the result, not the
// slots.
TEST(ReadProjectionParameters, InvalidCodeShowsTheMessageOnRow25AndWaitsOnce) {
  // 0 and 9 lie just outside the valid codes 1 to 8, and 32767 is the largest signed 16-bit value.
  // The extra item 99 must not reach slot 3.
  const char* const kFiles[] = {"0,6378206.4,6356583.8\n", "-3,6378206.4,6356583.8\n",
                                "9,6378206.4,6356583.8\n", "32767,6378206.4,6356583.8,99\n"};
  const int kCodes[] = {0, -3, 9, 32767};
  for (int i = 0; i < 4; ++i) {
    platform::TextItemReader file("PARAMS.DAT", kFiles[i]);
    platform::MemoryConsole console({}, /*terminal_output=*/true);
    ProjectionParameters parameters;
    for (int slot = 1; slot <= 9; ++slot) parameters[slot] = kUntouched;
    int code = 1;
    EXPECT_FALSE(ReadProjectionParameters(file, console, code, parameters)) << kFiles[i];
    EXPECT_EQ(code, kCodes[i]) << kFiles[i];
    EXPECT_EQ(console.Output(), "\x1b[25;1HINVALID PROJECTION - HIT ANY KEY TO CONTINUE\x1b[25;78H")
        << kFiles[i];
    EXPECT_EQ(console.Waits(), 1) << kFiles[i];
    EXPECT_EQ(parameters[1], 6378206.4) << kFiles[i];
    EXPECT_EQ(parameters[2], 6356583.8) << kFiles[i];
    for (int slot = 3; slot <= 8; ++slot) EXPECT_EQ(parameters[slot], 0.0) << kFiles[i];
  }
}

// Each message names the item being read, so the cases also pin the reading order. Input that
// stops after 75,0,0 is an error, whereas an empty line in the letter's place counts as an empty
// letter.
TEST(ReadProjectionParameters, ShortFileOrWordForANumberStopsTheRun) {
  struct Case {
    const char* id;
    const char* contents;
    std::string message;
  };
  const Case kCases[] = {
      {"ends inside an angle group", "1,6378206.4,6356583.8\n75,0,0\n",
       "Input past end of file: PARAMS.DAT (hemisphere letter of the central meridian)"},
      {"ends before the scale factor", "1,6378206.4,6356583.8\n75,0,0,W\n",
       "Input past end of file: PARAMS.DAT (scale factor on the central meridian)"},
      {"empty file", "", "Input past end of file: PARAMS.DAT (projection code)"},
      {"ends after the first axis", "3\n6378.137\n", "Input past end of file: PARAMS.DAT (semi-minor axis)"},
      {"ends inside the second parallel", "2,1,1\n30,0,0,N\n45,30\n",
       "Input past end of file: PARAMS.DAT (seconds of the second standard parallel)"},
      {"ends before the first point", "7,1,1\n1\n42,0,0,N\n0,0,0,E\n40,0,0,N\n",
       "Input past end of file: PARAMS.DAT (degrees of the longitude of the first point)"},
      {"word for an axis", "1,6378206.4,abc\n75,0,0,W\n0.9996\n",
       "Not a number in PARAMS.DAT: \"abc\" (semi-minor axis)"},
      {"word for minutes", "4,1,1\n75,thirty,0,W\n",
       "Not a number in PARAMS.DAT: \"thirty\" (minutes of the central meridian)"},
      {"a code beyond 16 bits", "70000,1,1\n", "Overflow in PARAMS.DAT: \"70000\" (projection code)"},
  };
  for (const Case& row : kCases) {
    platform::TextItemReader file("PARAMS.DAT", row.contents);
    platform::MemoryConsole console;
    ProjectionParameters parameters;
    int code = 0;
    try {
      ReadProjectionParameters(file, console, code, parameters);
      // Reached only if the reader returns normally; ADD_FAILURE records the miss and lets the
      // remaining rows run.
      ADD_FAILURE() << row.id << ": no failure";
    } catch (const platform::RunFailure& failure) {
      EXPECT_EQ(failure.what(), row.message) << row.id;
    }
  }
}

// The sign comes from the first argument alone and the parts add up by magnitude: 12 + 30/60 +
// 36/3600 = 12.51. The code 6 row shows the same rule in a file, where -12, 30, 0 with E reads as
// 12.5.
TEST(DmsToDegrees, IgnoresTheSignsOfThePartsAndTakesTheGivenSign) {
  EXPECT_DOUBLE_EQ(DmsToDegrees(1, -12, -30, -36), 12.51);
  EXPECT_DOUBLE_EQ(DmsToDegrees(-1, 12, 30, 36), -12.51);
  EXPECT_DOUBLE_EQ(DmsToDegrees(1, 0, 0, 36), 0.01);
}

}  // namespace
}  // namespace projlib
