// The built program: its help, its exit status, the user documentation
// telling the same usage, and memory that stays small while a large base
// streams out and back in.

#include <gtest/gtest.h>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

// The help test and the documentation test both walk this list, so a command missing from it goes
// unchecked by either.
constexpr const char* kCommands[] = {"info", "dump", "export", "import", "compare", "view"};

// Text without a newline comes back whole, because find then gives npos and substr takes
// everything.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Program, HelpForTheProgramAndEachCommand) {
  TempDirectory directory;
  const ProgramRun program = LinebaseProgram(directory.Path(), {"--help"});
  EXPECT_EQ(program.status, 0);
  // The build tree's program: no guide installed beside it, the page alone.
  EXPECT_TRUE(program.out.ends_with("\n\nThe user guide: linebase.md\n")) << program.out;
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    // The two spaces before the name and the one after it tie the match to the whole word as it
    // stands in the command list, not to a longer word or a mention in running text.
    EXPECT_TRUE(HasLineContaining(program.out, std::string("  ") + command + " ")) << program.out;
    // Three ways to ask for the same page. In the last, --help has to win over the other
    // arguments: NOWHERE does not exist, yet the status must be 0 and nothing may reach the error
    // output.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{command, "--help"}, std::vector<std::string>{"help", command},
          std::vector<std::string>{command, "NOWHERE", "--map", "--help"}}) {
      const ProgramRun run = LinebaseProgram(directory.Path(), arguments);
      EXPECT_EQ(run.status, 0);
      // With a start position of 0, rfind can match only at the very beginning, so this tests a
      // prefix.
      EXPECT_EQ(run.out.rfind(std::string("usage: linebase ") + command + " ", 0), 0u) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
  // Help writes nothing into the folder.
  EXPECT_TRUE(FilesIn(directory.Path()).empty());
}

TEST(Program, ExitStatusOfErrors) {
  TempDirectory directory;
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The first row runs the program with no arguments at all: the usage then counts as an error,
  // with status 1 and the text on the error output.
  static const Case kCases[] = {
      {{}, "usage: linebase COMMAND"},
      {{"info", "NOWHERE"}, "linebase: NOWHERE is not a line data base: NOWHERE.NDX does not exist"},
      {{"import", "in.csv", "OUT"}, "linebase: import needs --map"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.message);
    const ProgramRun run = LinebaseProgram(directory.Path(), row.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
  }
  // A refused command must leave nothing behind, not even a begun OUT base from the import.
  EXPECT_TRUE(FilesIn(directory.Path()).empty());
}

TEST(Program, TheUserDocumentationShowsEachCommandsUsage) {
  const std::string docs = ReadText(LINEBASE_DOCS_PATH);
  ASSERT_FALSE(docs.empty()) << LINEBASE_DOCS_PATH;
  TempDirectory directory;
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const ProgramRun run = LinebaseProgram(directory.Path(), {command, "--help"});
    const std::string usage = FirstLine(run.out);
    // The usage line must stand in the guide word for word, so a change to a command's options has
    // to be made in both places.
    EXPECT_NE(docs.find(usage), std::string::npos) << usage;
  }
}

TEST(Program, TheGuideAndTheHelpWarnThatGisToolsReadADrawingBaseInGeoJsonAsDegrees) {
  const std::string docs = ReadText(LINEBASE_DOCS_PATH);
  EXPECT_NE(docs.find("**A drawing base in GeoJSON is read by GIS tools as degrees.**"), std::string::npos);
  TempDirectory directory;
  const ProgramRun run = LinebaseProgram(directory.Path(), {"export", "--help"});
  // The text searched for includes the help's line break and indent, so rewrapping that paragraph
  // fails the test even if its words stay the same.
  EXPECT_NE(
      run.out.find("GIS tools read every GeoJSON as degrees on\n                       WGS 84: give them a "
                   "drawing base as .gpkg."),
      std::string::npos)
      << run.out;
}

TEST(Program, ALargeBaseStreamsOutAndInInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  // The feature test sits in an #if of its own, since a preprocessor without __has_feature could
  // not parse the call even behind a defined() check.
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
#endif
#endif
  TempDirectory directory;
  // About 1.6 million points.
  const std::string command =
      std::string("'") + MAKE_SAMPLE_PATH + "' '" + directory.Path().string() + "' 600";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The libraries the program loads (GDAL's among them) take memory before a
  // command begins: what a command uses is counted on top of that.
  const long baseline = LinebaseProgram(directory.Path(), {"--help"}).max_resident_kilobytes;
  // In kilobytes, as the resident size is: 16 * 1024 = 16384, or 16 MiB. The file size check below
  // multiplies by 1024 again to compare bytes, 16777216 of them.
  constexpr long kLimitKilobytes = 16 * 1024;
  struct Step {
    std::vector<std::string> arguments;
    const char* text;  // the file written or read
  };
  // The order matters: the imports read the files that the first two exports wrote.
  static const Step kSteps[] = {
      {{"export", "COAST", "coast.geojson"}, "coast.geojson"},
      {{"export", "KCOAST", "kcoast.csv"}, "kcoast.csv"},
      {{"export", "COAST", "coast.svg"}, "coast.svg"},
      {{"import", "coast.geojson", "COPY", "--drawing"}, "coast.geojson"},
      {{"import", "kcoast.csv", "KCOPY", "--map"}, "kcoast.csv"},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.arguments[0] + " " + step.text);
    const ProgramRun run = LinebaseProgram(directory.Path(), step.arguments);
    // A failed step ends the test here, as later steps and the final comparisons need its output.
    ASSERT_EQ(run.status, 0) << run.err;
    // The text is larger than all the memory the program used.
    EXPECT_GT(fs::file_size(directory.Path() / step.text), 1024u * kLimitKilobytes);
    EXPECT_LT(run.max_resident_kilobytes - baseline, kLimitKilobytes);
  }
  // Small memory alone would not show that every point arrived, so the copies are compared whole
  // with the originals. This reading happens in the test's own process and does not count towards
  // the program's memory.
  EXPECT_EQ(testing_support::ReadFile(directory.Path() / "COPY.LSF"),
            testing_support::ReadFile(directory.Path() / "COAST.LSF"));
  EXPECT_EQ(testing_support::ReadFile(directory.Path() / "KCOPY.LSF"),
            testing_support::ReadFile(directory.Path() / "KCOAST.LSF"));
}

}  // namespace
}  // namespace linebase_test
