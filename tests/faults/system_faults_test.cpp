// Faults of the system under the built programs: a file size limit, paths
// that cannot be used, input files that cannot be read, parameter files that
// end early or hold words. Every run must end with the failure report (a line
// naming the failure, the line saying that the output was not changed, exit
// status 1), leave the input base and an old output base as they were, and
// no partial file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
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

// One row of a fault table. Fault() gives the usual case: both programs,
// the long-line base, output OUT, no limits, transverse Mercator for TAKVUR;
// each row then names only what differs.
struct FaultCase {
  const char* id = "";
  std::string failure;  // the first line of the report
  Programs programs = kBoth;
  BaseBytes (*base)(bool map) = LongLineBase;
  void (*prepare)(const fs::path& directory) = nullptr;  // makes the fault
  std::string output_name = "OUT";
  RunLimits limits;
  const char* parameter_file = nullptr;  // TAKVUR's; transverse Mercator when null

  FaultCase& TakvurOnly() { return programs = kTakvurOnly, *this; }
  FaultCase& Base(BaseBytes (*make)(bool map)) { return base = make, *this; }
  FaultCase& Prepare(void (*make_fault)(const fs::path& directory)) { return prepare = make_fault, *this; }
  FaultCase& Output(std::string name) { return output_name = std::move(name), *this; }
  FaultCase& FileSizeLimit(rlim_t bytes) { return limits.file_size = bytes, *this; }
  FaultCase& Deadline(int seconds) { return limits.deadline_seconds = seconds, *this; }
  // A fault root does not meet: run by root, the program loses root's right
  // to write any file.
  FaultCase& WithoutRootOverride() { return limits.without_root_override = true, *this; }
  FaultCase& ParameterFile(const char* text) { return parameter_file = text, *this; }
};

FaultCase Fault(const char* id, std::string failure) {
  FaultCase row;
  row.id = id;
  row.failure = std::move(failure);
  return row;
}

// A parameter file that stops TAKVUR before it opens the data bases.
FaultCase ParameterFault(const char* id, std::string failure, const char* text) {
  return Fault(id, std::move(failure)).TakvurOnly().ParameterFile(text);
}

std::string Answers(bool map, const std::string& input, const std::string& output) {
  return input + "\n" + output + "\n" + (map ? "P.PRM\n" : "") + "0.5\n-1\n";
}

// An output base of an earlier run, in place before the run of a row.
BaseBytes OldOutput(bool map) { return BaseBuilder(map).Line(12, {{41, -74}, {41.5, -74.5}}, 7, 8).Build(); }

void RunCase(const FaultCase& row, bool map) {
  const std::string id = std::string(row.id) + (map ? " (takvur)" : " (borven)");
  testing_support::TempDirectory dir;
  testing_support::PutBase(dir.Path(), "IN", row.base(map));
  if (map)
    testing_support::WriteText(dir.Path() / "P.PRM",
                               row.parameter_file ? row.parameter_file : kTransverseMercator);
  if (row.prepare) row.prepare(dir.Path());
  const std::string out = row.output_name;
  if (out == "OUT" && !faults::Exists(dir.Path() / "OUT.NDX") && !faults::Exists(dir.Path() / "OUT.LSF")) {
    testing_support::PutBase(dir.Path(), "OUT", OldOutput(map));
  }
  const faults::FileSnapshot before(dir.Path(), {"IN.NDX", "IN.LSF", "P.PRM", out + ".NDX", out + ".LSF"});

  const Outcome run =
      faults::RunProgram(map ? TAKVUR_PATH : BORVEN_PATH, dir.Path(), Answers(map, "IN", out), row.limits);
  ASSERT_FALSE(run.hung) << id << ": the program hung and was killed";
  EXPECT_EQ(run.status, 1) << id << "\n" << run.err;
  EXPECT_EQ(run.err, row.failure + "\n" + faults::kNotChanged + "\n") << id;
  EXPECT_EQ(before.Changed(), "") << id << ": files changed";
  EXPECT_EQ(faults::PartialFilesLeft(dir.Path(), out), "") << id;
}

void RunTable(const std::vector<FaultCase>& cases) {
  std::string not_checked;
  for (const FaultCase& row : cases) {
    if (row.limits.without_root_override && ::geteuid() == 0 && !faults::UserNamespacesAllowed()) {
      not_checked += std::string(" \"") + row.id + "\"";
      continue;
    }
    if (row.programs == kBoth) RunCase(row, false);
    RunCase(row, true);
  }
  if (!not_checked.empty()) {
    GTEST_SKIP() << "run by root where no user namespace may be made, so root writes any file; not checked:"
                 << not_checked;
  }
}

// SIGXFSZ at its default action in the child: the programs ignore it
// themselves and report the failed write.
TEST(SystemFaults, AFileSizeLimitStopsTheRun) {
  const std::vector<FaultCase> cases = {
      Fault("point file grows past the file size limit", "File too large: OUT.LSF").FileSizeLimit(16384),
      Fault("index file grows past the file size limit", "File too large: OUT.NDX")
          .Base(ManyLinesBase)
          .FileSizeLimit(16384),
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
void OutputPointsAreReadOnly(const fs::path& dir) {
  testing_support::WriteText(dir / "OUT.NDX", "an old index file");
  testing_support::WriteText(dir / "OUT.LSF", "an old point file");
  fs::permissions(dir / "OUT.LSF", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}
void OutputPointsAreADevice(const fs::path& dir) { fs::create_symlink("/dev/full", dir / "OUT.LSF"); }
void OutputIndexIsADevice(const fs::path& dir) { fs::create_symlink("/dev/null", dir / "OUT.NDX"); }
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
      Fault("output folder does not exist", "Path not found: NO/SUCH/OUT.NDX").Output("NO/SUCH/OUT"),
      Fault("output index file is a folder", "Path is a directory: OUT.NDX").Prepare(OutputIndexIsAFolder),
      Fault("output name too long", "Bad file name: " + long_name + ".NDX").Output(long_name),
      Fault("input index file is a folder", "Path is a directory: IN.NDX").Prepare(InputIndexIsAFolder),
      Fault("input point file is a folder", "Path is a directory: IN.LSF").Prepare(InputPointsAreAFolder),
      // A FIFO has no records; opening one must not wait for a writer.
      Fault("input index file is a FIFO", "Bad file mode: IN.NDX").Prepare(InputIndexIsAFifo).Deadline(5),
      Fault("output point file is a FIFO", "Bad file mode: OUT.LSF")
          .Prepare(OutputPointsAreAFifo)
          .Deadline(5),
      Fault("output point file may not be written", "Permission denied: OUT.LSF")
          .Prepare(OutputPointsAreReadOnly)
          .WithoutRootOverride(),
      // A device is never replaced by a file.
      Fault("output point file is a link to a device", "Bad file mode: OUT.LSF")
          .Prepare(OutputPointsAreADevice),
      Fault("output index file is a link to a device", "Bad file mode: OUT.NDX")
          .Prepare(OutputIndexIsADevice),
      // Piped, the parameter file that does not open is not asked again.
      Fault("parameter file is a folder",
            "Answer refused at ENTER FILENAME OF PROJECTION PARAMETERS: \"P.PRM\"")
          .TakvurOnly()
          .Prepare(ParameterFileIsAFolder),
      // Read without waiting for a writer: a file of no items.
      Fault("parameter file is a FIFO", "Input past end of file: P.PRM (projection code)")
          .TakvurOnly()
          .Prepare(ParameterFileIsAFifo)
          .Deadline(5),
  };
  RunTable(cases);
}

TEST(SystemFaults, InputPathsThatCannotBeOpened) {
  // The input name is typed, not IN: through a file, which names no base,
  // or longer than a name may be.
  for (bool map : {false, true}) {
    const std::string prompt = map ? "ENTER KELVO INPUT DATA BASE: " : "ENTER PIRANE INPUT DATA BASE: ";
    const std::pair<std::string, std::string> cases[] = {
        {"IN.NDX/IN", "Answer refused at " + prompt + "\"IN.NDX/IN\""},
        {std::string(300, 'B'), "Bad file name: " + std::string(300, 'B') + ".NDX"},
    };
    for (const auto& [input, failure] : cases) {
      testing_support::TempDirectory dir;
      testing_support::PutBase(dir.Path(), "IN", LongLineBase(map));
      testing_support::WriteText(dir.Path() / "P.PRM", kTransverseMercator);
      const faults::FileSnapshot snapshot(dir.Path(), {"IN.NDX", "IN.LSF"});
      const Outcome run =
          faults::RunProgram(map ? TAKVUR_PATH : BORVEN_PATH, dir.Path(), Answers(map, input, "OUT"));
      EXPECT_EQ(run.status, 1) << input.substr(0, 12);
      EXPECT_EQ(run.err, failure + "\n" + faults::kNotChanged + "\n");
      EXPECT_FALSE(faults::Exists(dir.Path() / "OUT.NDX")) << input.substr(0, 12);
      EXPECT_EQ(faults::PartialFilesLeft(dir.Path(), "OUT"), "") << input.substr(0, 12);
      EXPECT_EQ(snapshot.Changed(), "");
    }
  }
}

TEST(SystemFaults, ParameterFilesThatEndEarlyOrHoldWords) {
  const std::vector<FaultCase> cases = {
      ParameterFault("empty file", "Input past end of file: P.PRM (projection code)", ""),
      ParameterFault("only blank lines", "Input past end of file: P.PRM (projection code)", "  \n\t\n\n"),
      ParameterFault("ends after the code", "Input past end of file: P.PRM (semi-major axis)", "1\n"),
      ParameterFault("ends inside an angle group",
                     "Input past end of file: P.PRM (seconds of the second standard parallel)",
                     "2\n6378.2064\n6356.5838\n29,30,0,N\n45,30\n"),
      ParameterFault("oblique Mercator without its last group",
                     "Input past end of file: P.PRM (degrees of the longitude of the second point)",
                     "7\n6370.997\n6370.997\n0.9996\n40,0,0,N\n75,0,0,W\n39,0,0,N\n80,0,0,W\n41,0,0,N\n"),
      ParameterFault("ends at a DOS end-of-file mark", "Input past end of file: P.PRM (semi-minor axis)",
                     "4\n6378.2064\n\x1a"
                     "6356.5838\n75,0,0,W\n"),
      ParameterFault("word for the code", "Not a number in P.PRM: \"TM\" (projection code)",
                     "TM\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n"),
      ParameterFault("code beyond 16 bits", "Overflow in P.PRM: \"40000\" (projection code)",
                     "40000\n6378.2064\n6356.5838\n"),
      ParameterFault("word for an axis", "Not a number in P.PRM: \"six\" (semi-minor axis)",
                     "1\n6378.2064\nsix\n75,0,0,W\n0.9996\n"),
      ParameterFault("word for degrees",
                     "Not a number in P.PRM: \"seventy-five\" (degrees of the central meridian)",
                     "1\n6378.2064\n6356.5838\nseventy-five,0,0,W\n0.9996\n"),
      ParameterFault("number with a unit",
                     "Not a number in P.PRM: \"30'\" (minutes of the first standard parallel)",
                     "3\n6378.2064\n6356.5838\n33,30',0,N\n45,30,0,N\n96,0,0,W\n"),
      ParameterFault("word for the scale factor",
                     "Not a number in P.PRM: \"unit\" (scale factor on the central meridian)",
                     "6\n6378.2064\n6356.5838\n75,0,0,W\nunit\n"),
  };
  RunTable(cases);
}

}  // namespace
