/*
 * Exercises the platform helpers for typed replies, quoted text, item files, screen output, record
 * files and the guide page. The reply, quoting and guide tests walk a table of rows and name the
 * failing row. The item reader, screen and record tests take an object through a chain of calls,
 * where the result of a call depends on the position or bytes left by those before it, so the
 * order of their lines matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "build_info.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/memory_files.h"
#include "platform/quoted_text.h"
#include "platform/record_file.h"
#include "platform/screen_text.h"
#include "platform/text_items.h"
#include "platform/user_guide.h"

namespace {

struct ReplyCase {
  const char* reply;
  // Empty, written {} in the table, when the reply has to be refused; a 0 is an accepted zero.
  std::optional<double> value;
};

// Blanks and tabs may stand around a number but not inside it. 1e-400 is too small for a double
// and is taken as 0, while 1e999 is too large and is refused.
const ReplyCase kReplies[] = {
    {"2", 2},     {" -2 ", -2},  {"+2.5", 2.5}, {".5", 0.5}, {"5.", 5},   {"1e3", 1000}, {"1E-2", 0.01},
    {"\t7\t", 7}, {"-0", 0},     {"1e-400", 0}, {"", {}},    {"   ", {}}, {"abc", {}},   {"1.5.2", {}},
    {"1e", {}},   {"e5", {}},    {".", {}},     {"+", {}},   {"1 2", {}}, {"inf", {}},   {"nan", {}},
    {"0x10", {}}, {"1e999", {}}, {"1,5", {}},   {"--1", {}},
};

TEST(NumberReply, AcceptsDecimalNumbersOnly) {
  for (const ReplyCase& row : kReplies) {
    const std::optional<double> value = platform::ParseDoubleReply(row.reply);
    // An ASSERT, since the comparison below reads row.value, which must not be done when it is
    // empty; the first wrong row therefore ends the test.
    ASSERT_EQ(value.has_value(), row.value.has_value()) << '"' << row.reply << '"';
    if (value) {
      EXPECT_EQ(*value, *row.value) << '"' << row.reply << '"';
    }
  }
}

TEST(NumberReply, SinglesAreRoundedOnceFromTheDecimal) {
  // 0.1 read as a single directly, not through a double.
  EXPECT_EQ(platform::ParseSingleReply("0.1"), 0.1f);
  // Halfway between two singles in binary but not in decimal: a double
  // rounding would land on the other neighbour.
  EXPECT_EQ(platform::ParseSingleReply("16777217.000000001"), 16777218.0f);
  EXPECT_EQ(platform::ParseSingleReply("1e39"), std::nullopt) << "beyond the single range";
}

struct QuotedCase {
  const char* id;
  // A std::string with its length, so that the row with a NUL in the middle is not cut short
  // there.
  std::string text;
  std::string shown;
};

// Control bytes come out as escapes; every other byte, UTF-8 or a Latin-1
// letter, as it was.
const QuotedCase kQuoted[] = {
    {"plain", "COAST 2/a.NDX \\ \"x\"", "COAST 2/a.NDX \\ \"x\""},
    {"title sequence", "\033]0;owned\007", "\\x1b]0;owned\\x07"},
    {"clear screen", "a\033[2Jb", "a\\x1b[2Jb"},
    {"NUL in the middle", std::string("a\0b", 3), "a\\0b"},
    {"tab, line ends", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
    {"DEL", "a\x7f", "a\\x7f"},
    {"UTF-8 letters", "\xc3\x85lesund \xe2\x80\x94 \xf0\x9f\x97\xba",
     "\xc3\x85lesund \xe2\x80\x94 \xf0\x9f\x97\xba"},
    {"C1 control as UTF-8",
     "a\xc2\x9b"
     "2Jb\xc2\xa0",
     "a\\u009b2Jb\xc2\xa0"},
    {"C1 control as one byte",
     "a\x9b"
     "2J",
     "a\\x9b2J"},
    {"Latin-1 letters", "Tr\xf8ndelag \xe5", "Tr\xf8ndelag \xe5"},
    {"cut or overlong UTF-8", "\xe2\x80 \xc0\x9b \xed\xa0\x80", "\xe2\\x80 \xc0\\x9b \xed\xa0\\x80"},
};

TEST(QuotedText, ControlBytesAreShownAsEscapesAndNothingElseChanges) {
  for (const QuotedCase& row : kQuoted) {
    EXPECT_EQ(platform::QuotedText(row.text), row.shown) << row.id;
  }
}

TEST(TextItems, CommasLineEndsBlanksAndQuotes) {
  // Line ends part items as commas do. The empty and the blank line before 75 give no item, but
  // the comma that closes 12,0,0, does give an empty one. The byte 1a ends the input, so the word
  // after it is not returned.
  platform::TextItemReader items(
      "P.TXT", "1\r\n  6378206.4 , 6356583.8\n\n   \n75,30, 0,\"W\"\n 12,0,0,\n\x1a garbage");
  EXPECT_EQ(items.NextInteger(), 1);
  EXPECT_EQ(items.NextNumber(), 6378206.4);
  EXPECT_EQ(items.NextNumber(), 6356583.8);
  EXPECT_EQ(items.NextNumber(), 75);
  EXPECT_EQ(items.NextNumber(), 30);
  EXPECT_EQ(items.NextNumber(), 0);
  EXPECT_EQ(items.NextText(), "W");
  EXPECT_EQ(items.NextNumber(), 12);
  EXPECT_EQ(items.NextNumber(), 0);
  EXPECT_EQ(items.NextNumber(), 0);
  EXPECT_EQ(items.NextText(), "") << "the empty item after the last comma";
  try {
    items.NextText();
    FAIL() << "read past the end";
  } catch (const platform::RunFailure& failure) {
    EXPECT_STREQ(failure.what(), "Input past end of file: P.TXT");
  }
}

TEST(TextItems, AWordWhereANumberBelongsNamesTheFileAndTheItem) {
  platform::TextItemReader items("PARAMS.TXT", "1,SIX\n");
  EXPECT_EQ(items.NextInteger(), 1);
  try {
    items.NextNumber();
    FAIL() << "a word read as a number";
  } catch (const platform::RunFailure& failure) {
    EXPECT_STREQ(failure.what(), "Not a number in PARAMS.TXT: \"SIX\"");
  }
  platform::TextItemReader big("P", "70000\n2.5\n3.5\n");
  // The refused item is used up all the same: the next call reads 2.5, not 70000 again.
  EXPECT_THROW(big.NextInteger(), platform::RunFailure);
  EXPECT_EQ(big.NextInteger(), 2) << "ties to even";
  EXPECT_EQ(big.NextInteger(), 4);
}

TEST(ScreenText, PlainTranscriptAndTerminalSequences) {
  platform::ScreenText plain(false);
  std::string out;
  plain.MoveCursor(out, 4, 5);
  plain.Print(out, "AB");
  plain.MoveCursor(out, 4, 10);  // forward on the row
  plain.Print(out, "C");
  plain.MoveCursor(out, 4, 1);  // back on the row
  plain.Print(out, "D");
  plain.EndLine(out);
  plain.ClearScreen(out);
  // AB fills columns 5 and 6, so moving to column 10 adds three spaces. Plain text cannot go back,
  // so column 1 of the same row starts a new line; clearing the screen adds nothing here.
  EXPECT_EQ(out, "\n    AB   C\nD\n");

  platform::ScreenText terminal(true);
  std::string sequences;
  terminal.ClearScreen(sequences);
  terminal.MoveCursor(sequences, 25, 1);
  EXPECT_EQ(sequences, "\x1b[2J\x1b[H\x1b[25;1H");
}

TEST(RecordFile, BufferedWritesAndReadsStayTrueToTheFile) {
  platform::MemoryFileSystem files;
  files.Put("F", {1, 1, 2, 2});
  {
    // Two bytes to a record, counted from 1: record 2 is the last two of the four bytes.
    platform::RecordFile file(files.OpenForUpdate("F"), 2);
    EXPECT_EQ(file.RecordsPresent(), 2);
    std::uint8_t record[2];
    file.Read(2, record);
    EXPECT_EQ(record[0], 2);
    const std::uint8_t seven[2] = {7, 7};
    file.Write(2, seven);
    file.Read(2, record);  // sees the pending write
    EXPECT_EQ(record[0], 7);
    // Record 5 starts at offset 8, so records 3 and 4, offsets 4 to 7, become the gap.
    file.Write(5, seven);  // leaves a gap of zeros
    EXPECT_EQ(file.RecordsPresent(), 5);
    file.Read(9, record);  // beyond the end: zeros
    EXPECT_EQ(record[0], 0);
    file.Close();
  }
  // Ten bytes are five records: reading record 9 did not lengthen the file.
  EXPECT_EQ(files.Get("F"), (std::vector<std::uint8_t>{1, 1, 7, 7, 0, 0, 0, 0, 7, 7}));
}

// The guide is looked for beside the program as installed, plain or
// compressed; without it the page is named alone, with no path.
TEST(UserGuide, FoundBesideTheInstalledProgramOrNamedAlone) {
  const std::string bin = "/opt/line-thinning/bin";
  // The .. steps are folded in the text alone, without looking at a disk, so the folder need not
  // exist.
  const std::string installed =
      (std::filesystem::path(bin) / build_info::kGuideFromPrograms).lexically_normal().string();
  struct GuideCase {
    const char* id;
    std::optional<std::string> program_folder;
    std::vector<std::string> files;
    std::string refused;  // a name the system cannot look at
    std::string page;
  };
  const GuideCase kCases[] = {
      {"installed", bin, {installed + "/filters.md"}, "", installed + "/filters.md"},
      {"compressed by a distribution", bin, {installed + "/filters.md.gz"}, "", installed + "/filters.md.gz"},
      {"both: the plain page",
       bin,
       {installed + "/filters.md", installed + "/filters.md.gz"},
       "",
       installed + "/filters.md"},
      {"the plain page cannot be looked at",
       bin,
       {installed + "/filters.md.gz"},
       installed + "/filters.md",
       installed + "/filters.md.gz"},
      {"another page installed", bin, {installed + "/linebase.md"}, "", "filters.md"},
      {"beside another folder", "/usr/local/bin", {installed + "/filters.md"}, "", "filters.md"},
      {"not installed (the build tree)", bin, {}, "", "filters.md"},
      {"the system tells no program folder", std::nullopt, {installed + "/filters.md"}, "", "filters.md"},
  };
  for (const GuideCase& row : kCases) {
    platform::MemoryFileSystem files;
    // The .gz names hold plain text too, so the page has to be chosen without unpacking it.
    for (const std::string& name : row.files) files.PutText(name, "# The filters\n");
    if (!row.refused.empty()) files.RefuseOpen(row.refused, "Permission denied");
    EXPECT_EQ(platform::GuidePage(files, row.program_folder, "filters.md"), row.page) << row.id;
  }
}

}  // namespace
