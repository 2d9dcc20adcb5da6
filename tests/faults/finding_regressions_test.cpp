// Minimal reproductions, in memory, of faults the fuzz targets found.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "borven/drawing_filter.h"
#include "platform/memory_console.h"
#include "platform/memory_files.h"
#include "support/filter_session.h"
#include "support/test_bases.h"

namespace {

// The disk fills up while the finish writes the output: the run stops with
// "Disk full", and the output index must not be left with a header that
// tells LineCount and PointRecordsUsed as if the base were whole. (Found by
// drawing_filter_fuzz and map_filter_fuzz with the small-disk dialogue.)
TEST(FindingRegressions, AFullDiskAtTheFinishLeavesNoOutputHeader) {
  std::vector<std::array<double, 2>> points;
  for (int i = 0; i < 100; ++i) points.push_back({i * 0.5, (i % 3) * 0.25});
  const testing_support::BaseBytes in = testing_support::BaseBuilder(false).Line(250, points).Build();
  // Room for the input and part of the output's 840-byte point file.
  const std::uint64_t room[] = {in.index.size() + in.points.size() + 60 + 300,
                                in.index.size() + in.points.size() + 60 + 800};
  for (const std::uint64_t limit : room) {
    platform::MemoryFileSystem files;
    files.Put("IN.NDX", in.index);
    files.Put("IN.LSF", in.points);
    files.LimitTotalBytes(limit);
    platform::MemoryConsole console({"IN", "OUT", "1", "-1"});
    borven::DrawingFilter program;
    const std::string failure = testing_support::RunSession(console, files, program);
    EXPECT_EQ(failure.rfind("Disk full: OUT.", 0), 0u) << failure << ", limit " << limit;
    // Either file may be the one that fills the disk; the index header is
    // stored last, so it is never there.
    const testing_support::Bytes& index = files.Get("OUT.NDX");
    const std::size_t head = std::min<std::size_t>(index.size(), 12);
    EXPECT_EQ(testing_support::Bytes(index.begin(), index.begin() + head), testing_support::Bytes(head, 0))
        << "bytes 0-11 of OUT.NDX (LineCount, ReservedPointRecords, PointRecordsUsed), limit " << limit;
  }
}

}  // namespace
