// Whole runs in memory with one, two and many threads: the same output
// bases, the same console transcript and the same failure, on bases that mix
// the three kinds of line with a long line, a cut range, failed projection
// points, and failures part-way (a full disk, a damaged record).

#include <gtest/gtest.h>
#include <tbb/info.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "borven/drawing_filter.h"
#include "core/line_data_base.h"
#include "platform/memory_console.h"
#include "platform/memory_files.h"
#include "platform/recording_console.h"
#include "support/test_bases.h"
#include "takvur/map_filter.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using Points = std::vector<std::array<double, 2>>;

// A ragged open line of n points from (x0, y0), steps of about one unit.
Points Ragged(int n, double x0, double y0, unsigned state) {
  Points points;
  double x = x0, y = y0;
  for (int i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    y += ((state >> 16) % 1000) / 1000.0 - 0.5;
    x += 1;
    points.push_back({std::round(x * 64) / 64, std::round(y * 64) / 64});
  }
  return points;
}

// A ring of n points closing on its first point.
Points Ring(int n, double cx, double cy, double radius) {
  Points points;
  for (int i = 0; i < n - 1; ++i) {
    const double t = 6.283185307179586 * i / (n - 1);
    points.push_back({std::round((cx + radius * std::cos(t)) * 64) / 64,
                      std::round((cy + radius * std::sin(t) * (1 + 0.1 * (i % 3))) * 64) / 64});
  }
  points.push_back(points.front());
  return points;
}

// Over the threshold of threaded runs: 60 lines of every kind, a skipped
// record, a zigzag long enough to be thinned with threads, and a last range
// that runs past the end of the point file.
BaseBuilder DrawingBase() {
  BaseBuilder base(false);
  for (int i = 0; i < 60; ++i) {
    const float codes[] = {5, 450, 250, 37};
    const float code = codes[i % 4];
    if (code == 450) {
      Points rings = Ring(300 + i, 100 + i, 50, 20);
      const Points more = Ring(200, 400, 80 + i, 10);
      rings.insert(rings.end(), more.begin(), more.end());
      base.Line(code, rings, static_cast<float>(i), 1);
    } else {
      base.Line(code, Ragged(500 + 13 * i, i * 3.0, i * 0.5, 7u + i), static_cast<float>(i), 2);
    }
    if (i == 20) base.Record(0, 5, 5, 9, 9);
  }
  // Smooth, then a zigzag whose every split lands next to an end.
  Points long_line;
  for (int i = 0; i < 36000; ++i) {
    long_line.push_back({double(i), i < 33000 ? std::round(std::sin(i / 3000.0) * 4096) / 64
                                              : (i % 2 ? 1 : -1) * (1 + i / 4096.0)});
  }
  base.Line(12, long_line, 3, 4);
  base.Points(Ragged(10, 0, 0, 3)).Record(base.Build().points.size() / 8 - 5 - 4, 1e7, 250, 5, 6);
  return base;
}

struct Outcome {
  std::string transcript;
  std::string failure;
  BaseBytes output;
  std::vector<std::string> files;  // all files after the run
};

// The output base of an earlier run, in place before each run: a run that
// fails leaves it as it was.
BaseBytes OldOutput(bool map) { return BaseBuilder(map).Line(12, {{41, -74}, {41.5, -74.5}}, 7, 8).Build(); }

template <typename Program>
Outcome RunWithThreads(const BaseBytes& input, const std::vector<std::string>& replies, int threads,
                       std::uint64_t disk = UINT64_MAX, const char* parameter_file = nullptr) {
  platform::MemoryFileSystem files;
  files.Put("IN.NDX", input.index);
  files.Put("IN.LSF", input.points);
  const BaseBytes old = OldOutput(parameter_file != nullptr);
  files.Put("OUT.NDX", old.index);
  files.Put("OUT.LSF", old.points);
  if (parameter_file != nullptr) files.PutText("P.PRM", parameter_file);
  files.LimitTotalBytes(disk);
  platform::MemoryConsole console(replies);
  Program program;
  Outcome run;
  try {
    frame::RunFilter(console, files, program, frame::RunSettings{threads});
  } catch (const platform::RunFailure& failure) {
    run.failure = failure.what();
  }
  run.transcript = console.Output();
  run.output = {files.Get("OUT.NDX"), files.Get("OUT.LSF")};
  run.files = files.Names();
  return run;
}

struct ThreadCase {
  const char* id;
  std::vector<std::string> replies;
  std::uint64_t disk_beyond_input;  // bytes the output may take; 0: no limit
  bool damaged;                     // a record in the middle stops the run
  const char* failure_start;        // what the failure begins with; "" none
};

const ThreadCase kDrawingCases[] = {
    {"all lines", {"IN", "OUT", "0.3", "-1"}, 0, false, ""},
    {"three passes", {"IN", "OUT", "0.3", "450", "12", "250", "0"}, 0, false, ""},
    {"a full disk part-way", {"IN", "OUT", "0.3", "-1"}, 150000, false, "Disk full: OUT."},
    {"a damaged record part-way", {"IN", "OUT", "0.3", "-1"}, 0, true, "Bad record number"},
};

TEST(Threads, DrawingRunsAreTheSameOnAnyNumberOfThreads) {
  for (const ThreadCase& row : kDrawingCases) {
    BaseBuilder builder = DrawingBase();
    if (row.damaged) builder.Record(0.3, 6, 5);
    const BaseBytes input = builder.Build();
    ASSERT_GE(input.points.size() / 8, static_cast<std::size_t>(frame::kThreadedPoints))
        << "the base is threaded";
    const BaseBytes old = OldOutput(false);
    const std::uint64_t disk = row.disk_beyond_input == 0
                                   ? UINT64_MAX
                                   : input.index.size() + input.points.size() + old.index.size() +
                                         old.points.size() + row.disk_beyond_input;
    const Outcome alone = RunWithThreads<borven::DrawingFilter>(input, row.replies, 1, disk);
    EXPECT_EQ(alone.failure.rfind(row.failure_start, 0), 0u) << row.id << ": " << alone.failure;
    EXPECT_EQ(alone.failure.empty(), std::string(row.failure_start).empty()) << row.id;
    if (alone.failure.empty()) {
      EXPECT_NE(alone.transcript.find("CUT AFTER POINT RECORD"), std::string::npos) << row.id;
    }
    // No partial file is left; a failed run leaves the old output base.
    const auto check_files = [&](const Outcome& run, const std::string& id) {
      EXPECT_EQ(run.files, (std::vector<std::string>{"IN.LSF", "IN.NDX", "OUT.LSF", "OUT.NDX"})) << id;
      const bool old_left = run.output.index == old.index && run.output.points == old.points;
      EXPECT_EQ(old_left, !run.failure.empty()) << id;
    };
    check_files(alone, std::string(row.id) + ", 1 thread");
    for (const int threads : {2, 8}) {
      const Outcome run = RunWithThreads<borven::DrawingFilter>(input, row.replies, threads, disk);
      const std::string id = std::string(row.id) + ", " + std::to_string(threads) + " threads";
      EXPECT_EQ(run.failure, alone.failure) << id;
      EXPECT_EQ(run.transcript, alone.transcript) << id;
      check_files(run, id);
      if (run.failure.empty()) {
        EXPECT_TRUE(run.output.index == alone.output.index) << id;
        EXPECT_TRUE(run.output.points == alone.output.points) << id;
      }
    }
  }
}

// Mercator: a point at a pole cannot be projected, and a line with one is
// written as read. Lines whose first point lies at a pole take the plane
// point of the line before them; good lines follow them.
constexpr char kMercator[] = "4\n6378.2064\n6356.5838\n75,0,0,W\n";

Points MapLine(int n, double latitude, double longitude, unsigned state) {
  Points points;
  for (const auto& p : Ragged(n, 0, 0, state))
    points.push_back({latitude + p[1] / 200, longitude + p[0] / 400});
  return points;
}

BaseBuilder MapBase() {
  BaseBuilder base(true);
  for (int i = 0; i < 70; ++i) {
    Points line = MapLine(800 + 11 * i, 30 + i * 0.2, -80 + i * 0.1, 11u + i);
    if (i % 9 == 4) line.front()[0] = 90;            // the first point fails
    if (i % 9 == 7) line[line.size() / 2][0] = -90;  // a point inside fails
    base.Line(i % 3 == 2 ? 250 : (i % 3 == 1 ? 450 : 5), line, static_cast<float>(i), 0);
  }
  return base;
}

TEST(Threads, MapRunsAreTheSameOnAnyNumberOfThreads) {
  const BaseBytes input = MapBase().Build();
  ASSERT_GE(input.points.size() / 16, static_cast<std::size_t>(frame::kThreadedPoints));
  const std::vector<std::string> replies = {"IN", "OUT", "P.PRM", "20", "-1"};
  const Outcome alone = RunWithThreads<takvur::MapFilter>(input, replies, 1, UINT64_MAX, kMercator);
  ASSERT_EQ(alone.failure, "");
  EXPECT_NE(alone.transcript.find("TRANSFORMATION CANNOT BE COMPUTED AT THE POLES"), std::string::npos);
  for (const int threads : {2, 8}) {
    const Outcome run = RunWithThreads<takvur::MapFilter>(input, replies, threads, UINT64_MAX, kMercator);
    EXPECT_EQ(run.failure, "") << threads << " threads";
    EXPECT_EQ(run.transcript, alone.transcript) << threads << " threads";
    EXPECT_TRUE(run.output.index == alone.output.index) << threads << " threads";
    EXPECT_TRUE(run.output.points == alone.output.points) << threads << " threads";
  }
  // Each line is written as when it is the only line of its base.
  platform::MemoryFileSystem files;
  files.Put("ALL.NDX", alone.output.index);
  files.Put("ALL.LSF", alone.output.points);
  files.Put("IN.NDX", input.index);
  files.Put("IN.LSF", input.points);
  core::MapDataBase all(files, "ALL", core::MapDataBase::Use::kInput);
  core::MapDataBase in(files, "IN", core::MapDataBase::Use::kInput);
  for (int i = 1; i <= 70; i += 3) {
    core::LineBuffer<double> line, written;
    const core::LineIndexRecord record = in.ReadLineIndex(static_cast<float>(i));
    in.ReadLinePoints(record, line);
    Points points;
    for (std::int32_t k = 0; k < line.count; ++k) points.push_back({line.first[k], line.second[k]});
    const BaseBytes single = BaseBuilder(true).Line(record.LineCode, points).Build();
    const Outcome run = RunWithThreads<takvur::MapFilter>(single, replies, 1, UINT64_MAX, kMercator);
    core::LineBuffer<double> got;
    platform::MemoryFileSystem one;
    one.Put("ONE.NDX", run.output.index);
    one.Put("ONE.LSF", run.output.points);
    core::MapDataBase single_out(one, "ONE", core::MapDataBase::Use::kInput);
    single_out.ReadLinePoints(single_out.ReadLineIndex(1), got);
    all.ReadLinePoints(all.ReadLineIndex(static_cast<float>(i)), written);
    ASSERT_EQ(got.count, written.count) << "line " << i;
    for (std::int32_t k = 0; k < got.count; ++k) {
      EXPECT_EQ(got.first[k], written.first[k]) << "line " << i << " point " << k;
      EXPECT_EQ(got.second[k], written.second[k]) << "line " << i << " point " << k;
    }
  }
}

// The one state a map line takes from the line before it: when the forward
// step of its first point fails, that point takes the plane point the line
// before left. A work that did not treat that line says so when the line is
// settled, and is right once it has treated the line again.
TEST(Threads, AMapLineThatTakesThePlanePointOfTheLineBeforeIsTreatedAgain) {
  platform::MemoryFileSystem files;
  files.PutText("P.PRM", kMercator);
  platform::MemoryConsole dialogue({"P.PRM"});
  takvur::MapFilter program;
  program.AskBeforeTolerance(dialogue, files);
  platform::RecordingConsole first_console, second_console;
  const auto first = program.MakeLineWork(first_console, {});
  const auto second = program.MakeLineWork(second_console, {});
  const auto line_of = [](const Points& points) {
    core::LineBuffer<double> line;
    for (const auto& p : points) line.first.push_back(p[0]), line.second.push_back(p[1]);
    line.count = static_cast<std::int32_t>(points.size());
    return line;
  };
  // The point records the lines are read from.
  const auto records_of = [](const Points& points) {
    std::vector<std::uint8_t> records(points.size() * core::LineDataBase<double>::kPointRecordLength);
    std::vector<double> first, second;
    for (const auto& p : points) first.push_back(p[0]), second.push_back(p[1]);
    core::LineDataBase<double>::EncodePointRecords(first.data(), second.data(),
                                                   static_cast<std::int32_t>(points.size()), records.data());
    return records;
  };
  const Points good = MapLine(50, 40, -75, 5);
  Points at_pole = MapLine(50, 41, -74, 6);
  at_pole.front()[0] = 90;
  const std::vector<std::uint8_t> good_records = records_of(good), at_pole_records = records_of(at_pole);
  platform::MemoryConsole screen;
  // The first work treats the good line, the second the line at the pole.
  core::LineBuffer<double> line = line_of(good);
  EXPECT_EQ(first->TreatLine(core::LineKind::kWholeLine, line, good_records.data(), 100),
            frame::LineWork<double>::Result::kTreated);
  core::LineBuffer<double> pole_line = line_of(at_pole);
  EXPECT_EQ(second->TreatLine(core::LineKind::kWholeLine, pole_line, at_pole_records.data(), 100),
            frame::LineWork<double>::Result::kWrittenAsRead);
  EXPECT_TRUE(first->Settle(screen));
  EXPECT_FALSE(second->Settle(screen)) << "the plane point of the good line was not known";
  pole_line = line_of(at_pole);
  second->TreatLine(core::LineKind::kWholeLine, pole_line, at_pole_records.data(), 100);
  EXPECT_TRUE(second->Settle(screen));
  // A line whose first point projects never takes it.
  line = line_of(good);
  first->TreatLine(core::LineKind::kWholeLine, line, good_records.data(), 100);
  EXPECT_TRUE(first->Settle(screen));
}

}  // namespace

namespace {

struct SettingCase {
  const char* value;  // null: the variable is not set
  int threads;        // 0: refused; -1: all the cores
};

const SettingCase kSettings[] = {
    {nullptr, -1}, {"", -1},  {"1", 1},  {"2", 2},  {"256", 256},       {"0", 0},
    {"257", 0},    {"-2", 0}, {"3x", 0}, {" 4", 0}, {"99999999999", 0},
};

TEST(Threads, TheSettingIsAWholeNumberFromOneUp) {
  for (const SettingCase& row : kSettings) {
    const std::optional<std::string> setting =
        row.value == nullptr ? std::nullopt : std::optional<std::string>(row.value);
    const std::string id = row.value == nullptr ? "unset" : row.value;
    if (row.threads == 0) {
      EXPECT_THROW(frame::ThreadCount(setting), platform::RunFailure) << id;
    } else {
      EXPECT_EQ(frame::ThreadCount(setting),
                row.threads == -1 ? tbb::info::default_concurrency() : row.threads)
          << id;
    }
  }
}

}  // namespace
