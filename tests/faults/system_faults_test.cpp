// Faults of the system under the built programs: a disk that fills up, paths
// that cannot be used, input files that cannot be read, parameter files that
// end early or hold words. Every run must end with the failure report (a line
// naming the failure, the line saying that the output is incomplete, exit
// status 1), leave no output header behind and the input base as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "faults/fault_run.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

namespace fs = std::filesystem;
using faults::Outcome;
using faults::RunLimits;
using testing_support::BaseBuilder;
using testing_support::BaseBytes;

const std::string kTransverseMercator = "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n";

enum Programs { kBoth, kTakvurOnly };

// A base whose copied line is far longer than the file size limits below, and
// a thinned line.
BaseBytes LongLineBase(bool map) {
  std::vector<std::array<double, 2>> points;
  for (int i = 0; i < 6000; ++i) points.push_back({40.0 + i / 8.0, -75.0 + (i % 7) / 4.0});
  return BaseBuilder(map).Line(250, points, 1, 2).Line(5, {{40, -75}, {40.5, -75.25}, {41, -75}}).Build();
}

// Many lines of one point: an index file longer than the limits, a short
// point file.
BaseBytes ManyLinesBase(bool map) {
  BaseBuilder base(map);
  for (int i = 0; i < 1000; ++i) base.Line(250, {{40.0 + i / 64.0, -75.0}});
  return base.Build();
}

struct FaultCase {
  const char* id;
  Programs programs;
  BaseBytes (*base)(bool map);
  void (*prepare)(const fs::path& directory);  // makes the fault
  const char* output_name;
  RunLimits limits;
  std::string failure;  // the first line of the report
  // The failure comes before the output base is opened.
  bool before_output;
  const char* parameter_file = nullptr;  // TAKVUR's; transverse Mercator when null
};

std::string Answers(bool map, const std::string& input, const std::string& output) {
  return input + "\n" + output + "\n" + (map ? "P.PRM\n" : "") + "0.5\n-1\n";
}

void RunCase(const FaultCase& row, bool map) {
  const std::string id = std::string(row.id) + (map ? " (takvur)" : " (borven)");
  testing_support::TempDirectory dir;
  testing_support::PutBase(dir.Path(), "IN", row.base(map));
  if (map)
    testing_support::WriteText(dir.Path() / "P.PRM", row.parameter_file ? row.parameter_file : kTransverseMercator);
  if (row.prepare) row.prepare(dir.Path());
  const faults::InputSnapshot input(dir.Path(), {"IN.NDX", "IN.LSF", "P.PRM"});

  const Outcome run =
      faults::RunProgram(map ? TAKVUR_PATH : BORVEN_PATH, dir.Path(), Answers(map, "IN", row.output_name), row.limits);
  ASSERT_FALSE(run.hung) << id << ": the program hung and was killed";
  EXPECT_EQ(run.status, 1) << id << "\n" << run.err;
  EXPECT_EQ(run.err, row.failure + "\n" + faults::kIncomplete + "\n") << id;
  EXPECT_EQ(input.Changed(), "") << id << ": input files changed";
  const fs::path output_index = dir.Path() / (std::string(row.output_name) + ".NDX");
  if (row.before_output) {
    EXPECT_FALSE(faults::Exists(output_index)) << id << ": output created before the failure";
  }
  EXPECT_TRUE(faults::NoHeaderWritten(output_index)) << id << ": the stopped run wrote the output index header";
}

void RunTable(const std::vector<FaultCase>& cases) {
  for (const FaultCase& row : cases) {
    if (row.programs == kBoth) RunCase(row, false);
    RunCase(row, true);
  }
}

void PointFileOnFullDevice(const fs::path& dir) { fs::create_symlink("/dev/full", dir / "OUT.LSF"); }
void IndexFileOnFullDevice(const fs::path& dir) { fs::create_symlink("/dev/full", dir / "OUT.NDX"); }

TEST(SystemFaults, AFullDiskStopsTheRunWithoutAHeader) {
  const std::vector<FaultCase> cases = {
      {"point file grows past the file size limit",
       kBoth,
       LongLineBase,
       nullptr,
       "OUT",
       {16384},
       "File too large: OUT.LSF",
       false},
      {"index file grows past the file size limit",
       kBoth,
       ManyLinesBase,
       nullptr,
       "OUT",
       {16384},
       "File too large: OUT.NDX",
       false},
      {"point file on a full device",
       kBoth,
       LongLineBase,
       PointFileOnFullDevice,
       "OUT",
       {},
       "Disk full: OUT.LSF",
       false},
      {"index file on a full device",
       kBoth,
       LongLineBase,
       IndexFileOnFullDevice,
       "OUT",
       {},
       "Disk full: OUT.NDX",
       false},
  };
  RunTable(cases);
}

void InputIndexIsAFolder(const fs::path& dir) {
  fs::remove(dir / "IN.NDX");
  fs::create_directory(dir / "IN.NDX");
}
void InputPointsAreAFolder(const fs::path& dir) {
  fs::remove(dir / "IN.LSF");
  fs::create_directory(dir / "IN.LSF");
}
void OutputIndexIsAFolder(const fs::path& dir) { fs::create_directory(dir / "OUT.NDX"); }
void InputIndexIsAFifo(const fs::path& dir) {
  fs::remove(dir / "IN.NDX");
  ASSERT_EQ(::mkfifo((dir / "IN.NDX").c_str(), 0644), 0);
}
void OutputPointsAreAFifo(const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "OUT.LSF").c_str(), 0644), 0); }
void ParameterFileIsAFolder(const fs::path& dir) {
  fs::remove(dir / "P.PRM");
  fs::create_directory(dir / "P.PRM");
}
void ParameterFileIsAFifo(const fs::path& dir) {
  fs::remove(dir / "P.PRM");
  ASSERT_EQ(::mkfifo((dir / "P.PRM").c_str(), 0644), 0);
}

TEST(SystemFaults, PathsAndFilesThatCannotBeUsed) {
  const std::string long_name(300, 'A');
  const std::vector<FaultCase> cases = {
      {"output folder does not exist",
       kBoth,
       LongLineBase,
       nullptr,
       "NO/SUCH/OUT",
       {},
       "Path not found: NO/SUCH/OUT.NDX",
       true},
      {"output index file is a folder",
       kBoth,
       LongLineBase,
       OutputIndexIsAFolder,
       "OUT",
       {},
       "Path is a directory: OUT.NDX",
       false},
      {"output name too long",
       kBoth,
       LongLineBase,
       nullptr,
       long_name.c_str(),
       {},
       "Bad file name: " + long_name + ".NDX",
       true},
      {"input index file is a folder",
       kBoth,
       LongLineBase,
       InputIndexIsAFolder,
       "OUT",
       {},
       "Path is a directory: IN.NDX",
       true},
      {"input point file is a folder",
       kBoth,
       LongLineBase,
       InputPointsAreAFolder,
       "OUT",
       {},
       "Path is a directory: IN.LSF",
       true},
      // A FIFO has no records; opening one must not wait for a writer.
      {"input index file is a FIFO",
       kBoth,
       LongLineBase,
       InputIndexIsAFifo,
       "OUT",
       {0, 5},
       "Bad file mode: IN.NDX",
       true},
      {"output point file is a FIFO",
       kBoth,
       LongLineBase,
       OutputPointsAreAFifo,
       "OUT",
       {0, 5},
       "Bad file mode: OUT.LSF",
       false},
      // The open is asked again; then the piped answers run out.
      {"parameter file is a folder",
       kTakvurOnly,
       LongLineBase,
       ParameterFileIsAFolder,
       "OUT",
       {},
       "Input past end",
       true},
      // Read without waiting for a writer: a file of no items.
      {"parameter file is a FIFO",
       kTakvurOnly,
       LongLineBase,
       ParameterFileIsAFifo,
       "OUT",
       {0, 5},
       "Input past end of file",
       true},
  };
  RunTable(cases);
}

TEST(SystemFaults, InputPathsThatCannotBeOpened) {
  // The input name is typed, not IN: through a file, or longer than a name
  // may be.
  const std::pair<std::string, std::string> cases[] = {
      {"IN.NDX/IN", "Path not found: IN.NDX/IN.NDX"},
      {std::string(300, 'B'), "Bad file name: " + std::string(300, 'B') + ".NDX"},
  };
  for (bool map : {false, true}) {
    for (const auto& [input, failure] : cases) {
      testing_support::TempDirectory dir;
      testing_support::PutBase(dir.Path(), "IN", LongLineBase(map));
      testing_support::WriteText(dir.Path() / "P.PRM", kTransverseMercator);
      const faults::InputSnapshot snapshot(dir.Path(), {"IN.NDX", "IN.LSF"});
      const Outcome run = faults::RunProgram(map ? TAKVUR_PATH : BORVEN_PATH, dir.Path(), Answers(map, input, "OUT"));
      EXPECT_EQ(run.status, 1) << input.substr(0, 12);
      EXPECT_EQ(run.err, failure + "\n" + faults::kIncomplete + "\n");
      EXPECT_FALSE(faults::Exists(dir.Path() / "OUT.NDX")) << input.substr(0, 12);
      EXPECT_EQ(snapshot.Changed(), "");
    }
  }
}

TEST(SystemFaults, ParameterFilesThatEndEarlyOrHoldWords) {
  const std::vector<FaultCase> cases = {
      {"empty file", kTakvurOnly, LongLineBase, nullptr, "OUT", {}, "Input past end of file", true, ""},
      {"only blank lines", kTakvurOnly, LongLineBase, nullptr, "OUT", {}, "Input past end of file", true, "  \n\t\n\n"},
      {"ends after the code", kTakvurOnly, LongLineBase, nullptr, "OUT", {}, "Input past end of file", true, "1\n"},
      {"ends inside an angle group",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Input past end of file",
       true,
       "2\n6378.2064\n6356.5838\n29,30,0,N\n45,30\n"},
      {"oblique Mercator without its last group",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Input past end of file",
       true,
       "7\n6370.997\n6370.997\n0.9996\n40,0,0,N\n75,0,0,W\n39,0,0,N\n80,0,0,W\n41,0,0,N\n"},
      {"ends at a DOS end-of-file mark",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Input past end of file",
       true,
       "4\n6378.2064\n\x1a"
       "6356.5838\n75,0,0,W\n"},
      {"word for the code",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Not a number in P.PRM: \"TM\"",
       true,
       "TM\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n"},
      {"code beyond 16 bits",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Overflow in P.PRM: \"40000\"",
       true,
       "40000\n6378.2064\n6356.5838\n"},
      {"word for an axis",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Not a number in P.PRM: \"six\"",
       true,
       "1\n6378.2064\nsix\n75,0,0,W\n0.9996\n"},
      {"word for degrees",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Not a number in P.PRM: \"seventy-five\"",
       true,
       "1\n6378.2064\n6356.5838\nseventy-five,0,0,W\n0.9996\n"},
      {"number with a unit",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Not a number in P.PRM: \"30'\"",
       true,
       "3\n6378.2064\n6356.5838\n33,30',0,N\n45,30,0,N\n96,0,0,W\n"},
      {"word for the scale factor",
       kTakvurOnly,
       LongLineBase,
       nullptr,
       "OUT",
       {},
       "Not a number in P.PRM: \"unit\"",
       true,
       "6\n6378.2064\n6356.5838\n75,0,0,W\nunit\n"},
  };
  RunTable(cases);
}

}  // namespace
