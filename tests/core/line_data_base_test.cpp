/*
 * Checks the reading and writing of a line data base, a pair of files with the line index in .NDX
 * and the points in .LSF, in a memory file system against bytes that BaseBuilder puts together on
 * its own. The first five point records are a header block and four control points, which is why
 * the first point of a line is record 6 throughout. The reading tests cover damaged ranges, counts
 * and file lengths as well as whole bases. The writing tests follow the order the writer needs:
 * the lines, then the headers, then Close, which puts the new files in place of the old.
 */
#include "core/line_data_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/failure.h"
#include "platform/memory_files.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::Bytes;

void PutBase(platform::MemoryFileSystem& files, const std::string& name,
             const testing_support::BaseBytes& base) {
  files.Put(name + ".NDX", base.index);
  files.Put(name + ".LSF", base.points);
}

// The coordinates are multiples of a quarter, which binary numbers hold exactly, so they can be
// compared for equality after the way through MBF.
TEST(LineDataBase, ReadsHeadersLineRecordsAndPoints) {
  platform::MemoryFileSystem files;
  BaseBuilder builder(true);
  builder.Line(12, {{40.5, -73.5}, {40.25, -73.75}}, 3, 4);
  testing_support::BaseBytes bytes = builder.Build();
  // Bytes 12-19 of the index header come as stored, even where they hold no
  // number that would read back the same (exponent byte 1).
  const Bytes tail = {0x12, 0x34, 0x56, 0x01, 0x00, 0x00, 0x20, 0x83};
  // Overwrites what the builder stored there, so the test can tell raw bytes from numbers
  // converted and written again.
  std::copy(tail.begin(), tail.end(), bytes.index.begin() + 12);
  PutBase(files, "IN", bytes);
  core::MapDataBase base(files, "IN", core::MapDataBase::Use::kInput);
  const core::BaseHeaders<double> headers = base.ReadBaseHeaders();
  EXPECT_EQ(Bytes(headers.IndexHeaderTail.begin(), headers.IndexHeaderTail.end()), tail);
  EXPECT_EQ(headers.LineCount, 1.0f);
  EXPECT_EQ(Bytes(headers.PointHeaderBlock.begin(), headers.PointHeaderBlock.end()), builder.HeaderBlock());
  // The last of the four control points, in point record 5.
  EXPECT_EQ(headers.ControlPoints[3].first, 6.0);
  EXPECT_EQ(headers.ControlPoints[3].second, -9.0);
  const core::LineIndexRecord line = base.ReadLineIndex(1);
  EXPECT_EQ(line.FirstPoint, 6.0f);
  EXPECT_EQ(line.LastPoint, 7.0f);
  EXPECT_EQ(line.LineCode, 12.0f);
  EXPECT_EQ(line.Auxiliary1, 3.0f);
  EXPECT_EQ(line.Auxiliary2, 4.0f);
  std::vector<double> first, second;
  const core::LinePointsRead read = base.ReadLinePoints(line, first, second);
  ASSERT_EQ(read.count, 2);
  EXPECT_FALSE(read.cut);
  EXPECT_EQ(first[1], 40.25);
  EXPECT_EQ(second[1], -73.75);
  // Records beyond the end of the index file read as zeros.
  EXPECT_EQ(base.ReadLineIndex(5).FirstPoint, 0.0f);
}

// One range and what reading it must give. A cut range is one that goes on past the end of the
// point file; a reversed one is empty but not cut.
struct RangeCase {
  const char* id;
  double first, last;
  std::vector<double> xs;  // x of the points read (point record r holds x = r)
  bool cut;
};

// A drawing base IN whose point file holds records 6 ... 15 with x = record
// number, y = -x.
void PutTenPoints(platform::MemoryFileSystem& files) {
  BaseBuilder builder(false);
  // The builder puts the first point into record 6, so each x names the record it came from, and a
  // wrong record shows up as a wrong x.
  for (int r = 6; r <= 15; ++r) builder.Points({{double(r), -double(r)}});
  PutBase(files, "IN", builder.Build());
}

// Ranges over the point records of PutTenPoints.
const RangeCase kRanges[] = {
    {"whole range", 6, 9, {6, 7, 8, 9}, false},
    {"last before first", 9, 8, {}, false},
    {"last well before first", 9, 3, {}, false},
    {"fractional last", 6, 8.7, {6, 7, 8}, false},
    {"fractional first rounds each step to even", 6.5, 9.5, {6, 8, 8, 10}, false},
    {"past the end of the point file", 13, 20, {13, 14, 15}, true},
    {"wholly past the end", 30, 40, {}, true},
    {"a damaged huge range reads what is there", 14, 1e30, {14, 15}, true},
};

// The range is stepped by adding 1 to FirstPoint and rounding each step. From 6.5 to 9.5 the steps
// 6.5, 7.5, 8.5 and 9.5 round to records 6, 8, 8 and 10, so record 8 comes twice and 7 and 9 not
// at all. A last point of 8.7 ends the range after 8, since 9 is beyond it.
TEST(LineDataBase, ReadsLineRangesWithoutInventingPoints) {
  platform::MemoryFileSystem files;
  PutTenPoints(files);
  core::DrawingDataBase base(files, "IN", core::DrawingDataBase::Use::kInput);
  std::vector<float> x, y;
  for (const RangeCase& row : kRanges) {
    core::LineIndexRecord line;
    line.FirstPoint = static_cast<float>(row.first);
    line.LastPoint = static_cast<float>(row.last);
    const core::LinePointsRead read = base.ReadLinePoints(line, x, y);
    // The count must stop the loop below from running when it is wrong, as the vectors might then
    // be too short.
    ASSERT_EQ(read.count, static_cast<std::int32_t>(row.xs.size())) << row.id;
    for (std::size_t k = 0; k < row.xs.size(); ++k) {
      EXPECT_EQ(x[k], row.xs[k]) << row.id;
      EXPECT_EQ(y[k], -row.xs[k]) << row.id;
    }
    EXPECT_EQ(read.cut, row.cut) << row.id;
    // Its ends, read alone, are the first and last of those points.
    const auto ends = base.ReadLineEnds(line);
    // A range that yields no point has no ends, whether it is reversed or lies wholly past the end
    // of the file.
    ASSERT_EQ(ends.has_value(), !row.xs.empty()) << row.id;
    if (ends) {
      EXPECT_EQ((*ends)[0].first, row.xs.front()) << row.id;
      EXPECT_EQ((*ends)[1].first, row.xs.back()) << row.id;
      EXPECT_EQ((*ends)[1].second, -row.xs.back()) << row.id;
    }
  }
}

// A line count as the header holds it, the line records the file has, and the number of lines a
// pass must visit.
struct VisitCase {
  const char* id;
  float line_count;
  std::int64_t records_present;
  std::int64_t lines;
};

// The smaller of the two numbers wins: a count of 10 with 4 records gives 4, and an endless count
// with 20 records gives 20. The last row is bounded by single precision: 16777216 + 1 rounds back
// to 16777216, so a line number cannot step beyond it.
const VisitCase kVisits[] = {
    {"all lines", 3, 10, 3},
    {"a fractional count rounds down", 3.7f, 10, 3},
    {"no further than the line records present", 10, 4, 4},
    {"a count below 1", 0.5f, 10, 0},
    {"a count of 0", 0, 10, 0},
    {"a negative count", -5, 10, 0},
    {"a count that is no number", std::nanf(""), 10, 0},
    {"no line record present", 5, 0, 0},
    {"an endless count", INFINITY, 20, 20},
    {"up to 2^24, where a single line number stops stepping", 3e7f, 40000000, 16777216},
};

TEST(LineRecords, APassVisitsTheLinesCountedAndPresent) {
  for (const VisitCase& row : kVisits) {
    EXPECT_EQ(core::LinesToVisit(row.line_count, row.records_present), row.lines) << row.id;
  }
}

// Sizes of the two files in records, followed by the damage they must reveal. In the two numbered
// results 0 means that no record is cut.
struct DamageCase {
  const char* id;
  // The number of lines the header claims; a whole index has one record more, for the header
  // itself.
  float line_count;
  std::int64_t index_records;  // a last one partly present counted
  bool index_ends_inside;
  std::int64_t point_records;
  bool points_end_inside;
  // What the damage tells.
  bool header_cut;
  bool lines_missing;
  std::int64_t line_record_cut;
  bool leading_points_cut;
  std::int64_t point_record_cut;
};

// Claimed lines are set against records present. Three lines need 4 index records; with 2038
// claimed and 2 present, one line is there and the rest are missing. If the second of those is
// itself cut, both damages are told at once. Two lines need 3 records, so a ragged sixth one is no
// damage. In the point file, a cut within the first five records counts as leading damage and not
// as a cut point.
const DamageCase kDamages[] = {
    {"a whole base", 3, 4, false, 20, false, false, false, 0, false, 0},
    {"a whole base of no line", 0, 1, false, 5, false, false, false, 0, false, 0},
    {"records after those claimed are no damage", 2, 6, true, 20, false, false, false, 0, false, 0},
    {"fewer line records than claimed", 2038, 2, false, 20, false, false, true, 0, false, 0},
    {"the last line record cut", 3, 4, true, 20, false, false, false, 3, false, 0},
    {"cut inside the first of many lines claimed", 2038, 2, true, 20, false, false, true, 1, false, 0},
    {"an index file of no byte", 0, 0, false, 20, false, true, false, 0, false, 0},
    {"cut inside the header", 1, 1, true, 20, false, true, true, 0, false, 0},
    {"a point file cut inside its last record", 3, 4, false, 20, true, false, false, 0, false, 20},
    {"a point file cut inside its control points", 0, 1, false, 4, true, false, false, 0, true, 0},
    {"a point file cut inside its fifth record", 0, 1, false, 5, true, false, false, 0, true, 0},
};

// The sizes are passed as plain numbers, so no files are needed here.
TEST(LineRecords, TheDamageOfABaseIsToldByTheSizesOfItsFiles) {
  for (const DamageCase& row : kDamages) {
    const core::BaseDamage damage = core::DamageOfBase(
        row.line_count, row.index_records, row.index_ends_inside, row.point_records, row.points_end_inside);
    EXPECT_EQ(damage.index_header_cut, row.header_cut) << row.id;
    EXPECT_EQ(damage.LinesMissing(), row.lines_missing) << row.id;
    EXPECT_EQ(damage.line_record_cut, row.line_record_cut) << row.id;
    EXPECT_EQ(damage.leading_point_records_cut, row.leading_points_cut) << row.id;
    EXPECT_EQ(damage.point_record_cut, row.point_record_cut) << row.id;
    // The summary must agree with the single findings, so a kind of damage that it left out would
    // fail its row.
    EXPECT_EQ(damage.Any(), row.header_cut || row.lines_missing || row.line_record_cut > 0 ||
                                row.leading_points_cut || row.point_record_cut > 0)
        << row.id;
  }
}

// A point range as stored in a line record, with the state it must be given.
struct StateCase {
  const char* id;
  float first, last;
  core::LineState state;
};

// The order of the checks shows in the rows that fit two states. A range from 6 to 0 runs
// backwards but counts as non-positive, so the sign comes first; 0.3 to 0.2 would round to record
// 0 but counts as reversed, so the order comes before the rounding.
const StateCase kStates[] = {
    {"whole range", 6, 9, core::LineState::kRead},
    {"one point", 7, 7, core::LineState::kRead},
    {"fractional first rounding to record 1", 0.51f, 3, core::LineState::kRead},
    {"FirstPoint 0", 0, 9, core::LineState::kNonPositive},
    {"LastPoint 0", 6, 0, core::LineState::kNonPositive},
    {"negative FirstPoint", -1, 9, core::LineState::kNonPositive},
    {"FirstPoint no number", std::nanf(""), 9, core::LineState::kNonPositive},
    {"last before first", 9, 8, core::LineState::kReversed},
    {"reversed is told before record 0", 0.3f, 0.2f, core::LineState::kReversed},
    {"FirstPoint 0.5 rounds to record 0 (ties to even)", 0.5f, 3, core::LineState::kRecordZero},
    {"FirstPoint 0.25 rounds to record 0", 0.25f, 0.25f, core::LineState::kRecordZero},
};

// The state of a range tells how reading it goes: a record-0 range stops the
// run, the others read without failing.
TEST(LineRecords, TheStateOfAPointRangeTellsHowItReads) {
  platform::MemoryFileSystem files;
  PutTenPoints(files);
  core::DrawingDataBase base(files, "IN", core::DrawingDataBase::Use::kInput);
  core::LineBuffer<float> line;
  for (const StateCase& row : kStates) {
    core::LineIndexRecord record;
    record.FirstPoint = row.first;
    record.LastPoint = row.last;
    EXPECT_EQ(core::ClassifyPointRange(record), row.state) << row.id;
    // For a non-positive range the state alone is checked, and no reading is tried.
    if (row.state == core::LineState::kNonPositive) continue;
    if (row.state == core::LineState::kRecordZero) {
      EXPECT_THROW(base.ReadLinePoints(record, line), platform::RunFailure) << row.id;
    } else {
      EXPECT_NO_THROW(base.ReadLinePoints(record, line)) << row.id;
      // Of the ranges read here, the reversed ones alone give no points. The one from 0.51 to 3
      // steps through 0.51, 1.51 and 2.51, which is records 1, 2 and 3.
      EXPECT_EQ(line.count == 0, row.state == core::LineState::kReversed) << row.id;
    }
  }
}

TEST(LineDataBase, APartlyPresentLastRecordReadsWithZeros) {
  platform::MemoryFileSystem files;
  testing_support::BaseBytes bytes = BaseBuilder(false).Line(5, {{1, 2}, {3, 4}}).Build();
  // A drawing point is two MBF singles of 4 bytes, and the exponent is the last byte of each. Two
  // bytes less take the top fraction byte and the exponent of y and leave x whole.
  bytes.points.resize(bytes.points.size() - 2);  // half of the last y is gone
  PutBase(files, "IN", bytes);
  core::DrawingDataBase base(files, "IN", core::DrawingDataBase::Use::kInput);
  std::vector<float> x, y;
  const core::LinePointsRead read = base.ReadLinePoints(base.ReadLineIndex(1), x, y);
  ASSERT_EQ(read.count, 2);
  // A record that is partly there counts as present, so the range does not count as cut.
  EXPECT_FALSE(read.cut);
  EXPECT_EQ(x[1], 3.0f);
  EXPECT_EQ(y[1], 0.0f);  // exponent byte missing: the value reads as 0
}

// Halves round to the even neighbour: 6.5 gives 6 and 7.5 gives 8. What rounds to 0 or below names
// no record and stops the run, so 0.51 is accepted as record 1 while 0.5 is refused.
TEST(LineDataBase, RecordNumbersRoundInSinglePrecision) {
  EXPECT_EQ(core::RecordNumber(6.0f, "IN.NDX"), 6);
  EXPECT_EQ(core::RecordNumber(6.5f, "IN.NDX"), 6);
  EXPECT_EQ(core::RecordNumber(7.5f, "IN.NDX"), 8);
  EXPECT_EQ(core::RecordNumber(0.51f, "IN.NDX"), 1);
  for (float bad : {0.5f, 0.4f, 0.0f, -3.0f}) {
    EXPECT_THROW(core::RecordNumber(bad, "IN.NDX"), platform::RunFailure) << bad;
  }
  try {
    core::RecordNumber(0.25f, "IN.NDX");
    FAIL() << "no failure";
  } catch (const platform::RunFailure& failure) {
    // The failure carries the file name that the caller passed in.
    EXPECT_STREQ(failure.what(), "Bad record number: IN.NDX");
  }
}

// Lines of three points, none and one show how the writer numbers the point records as it goes.
TEST(LineWriter, AllocatesOutputRecordsAndWritesHeadersAtTheEnd) {
  platform::MemoryFileSystem files;
  BaseBuilder input(false);
  input.Line(5, {{1, 2}});  // only for its header block and control points
  PutBase(files, "IN", input.Build());
  core::DrawingDataBase in(files, "IN", core::DrawingDataBase::Use::kInput);
  const core::BaseHeaders<float> headers = in.ReadBaseHeaders();

  core::DrawingDataBase out(files, "OUT", core::DrawingDataBase::Use::kOutput);
  core::LineWriter<float> writer(out);
  const float x1[] = {1, 2, 3}, y1[] = {4, 5, 6};
  // FirstPoint and LastPoint are passed as 0 because the writer sets them itself; the code and the
  // auxiliary values go through as given.
  writer.WriteLine(x1, y1, 3, core::LineIndexRecord{0, 0, 7, 11, 12});
  // A line without points still gets its line record, so the lines after it keep their numbers.
  writer.WriteLine(x1, y1, 0, core::LineIndexRecord{0, 0, 250, 21, 22});
  const float x3[] = {-8}, y3[] = {9};
  writer.WriteLine(x3, y3, 1, core::LineIndexRecord{0, 0, 450, 31, 32});
  // Comes after the lines, since the header holds the number of lines and the last line's
  // auxiliary values, which are known by then.
  writer.WriteHeaders(headers);
  out.Close();

  // The expected base, built independently: lines 1 to 3 with records 6-8,
  // none (9, 8) and 9; the header's bytes 12-19 repeat the last line's
  // auxiliary values.
  BaseBuilder expected(false);
  expected.Line(7, {{1, 4}, {2, 5}, {3, 6}}, 11, 12).Record(9, 8, 250, 21, 22).Line(450, {{-8, 9}}, 31, 32);
  expected.HeaderTail(31, 32);
  const testing_support::BaseBytes want = expected.Build();
  EXPECT_EQ(files.Get("OUT.NDX"), want.index);
  EXPECT_EQ(files.Get("OUT.LSF"), want.points);
}

// The old files are 100 and 80 bytes long and the new ones 20 and 40, so old bytes left at the end
// would show.
TEST(LineWriter, HeaderTailIsZeroWithoutLinesAndAnOldLongerBaseLeavesNothingBehind) {
  platform::MemoryFileSystem files;
  files.Put("OUT.NDX", Bytes(100, 0x77));
  files.Put("OUT.LSF", Bytes(80, 0x66));
  core::DrawingDataBase out(files, "OUT", core::DrawingDataBase::Use::kOutput);
  core::LineWriter<float> writer(out);
  core::BaseHeaders<float> headers;
  writer.WriteHeaders(headers);
  out.Close();
  // A line count of 0, then 5 twice as an MBF single, then the zero tail. Exponent byte 0x83
  // stands for 2 to the power 3 and the fraction byte 0x20 for 0.625, which makes 5, the number of
  // leading point records.
  EXPECT_EQ(files.Get("OUT.NDX"),
            (Bytes{0, 0, 0, 0, 0, 0, 0x20, 0x83, 0, 0, 0x20, 0x83, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(files.Get("OUT.LSF"), Bytes(40, 0));
}

// The output base is written beside the old one and takes its place whole
// at Close; a base abandoned before that leaves the old one as it was.
TEST(LineDataBase, AnOutputBaseReplacesTheOldOneOnlyWhenClosed) {
  const testing_support::BaseBytes old_base = BaseBuilder(false).Line(250, {{7, 7}, {8, 8}}, 1, 2).Build();
  const float x[] = {1, 2}, y[] = {3, 4};
  // Both rounds write the same new base; they differ in whether Close is called before the writer
  // and the base go out of scope.
  for (const bool closed : {false, true}) {
    platform::MemoryFileSystem files;
    PutBase(files, "OUT", old_base);
    PutBase(files, "IN", BaseBuilder(false).Build());  // for its header block and control points
    core::DrawingDataBase in(files, "IN", core::DrawingDataBase::Use::kInput);
    const core::BaseHeaders<float> headers = in.ReadBaseHeaders();
    {
      core::DrawingDataBase out(files, "OUT", core::DrawingDataBase::Use::kOutput);
      core::LineWriter<float> writer(out);
      writer.WriteLine(x, y, 2, core::LineIndexRecord{0, 0, 5, 0, 0});
      writer.WriteHeaders(headers);
      EXPECT_EQ(files.Get("OUT.NDX"), old_base.index) << closed;
      EXPECT_EQ(files.Get("OUT.LSF"), old_base.points) << closed;
      // While writing goes on, the new files are held locked under names of their own, and the old
      // base can still be read unchanged.
      EXPECT_TRUE(files.Locked("OUT.NDX.partial")) << closed;
      EXPECT_TRUE(files.Locked("OUT.LSF.partial")) << closed;
      if (closed) out.Close();
    }
    // No partial file may remain in either round: Close has renamed them, or the end of the scope
    // has removed them.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"IN.LSF", "IN.NDX", "OUT.LSF", "OUT.NDX"})) << closed;
    const testing_support::BaseBytes want =
        closed ? BaseBuilder(false).Line(5, {{1, 3}, {2, 4}}).Build() : old_base;
    EXPECT_EQ(files.Get("OUT.NDX"), want.index) << closed;
    EXPECT_EQ(files.Get("OUT.LSF"), want.points) << closed;
  }
}

TEST(LineWriter, MapControlPointsAreRewrittenAsNumbers) {
  platform::MemoryFileSystem files;
  testing_support::BaseBytes bytes = BaseBuilder(true).Build();
  // Control point 1 latitude with low fraction bits 101: rounded up on read.
  Bytes latitude = {0x05, 0, 0, 0, 0, 0, 0, 0x81};
  // Control point 1 is the second 16-byte record, so its latitude starts at byte 16, lowest
  // fraction byte first.
  std::copy(latitude.begin(), latitude.end(), bytes.points.begin() + 16);
  PutBase(files, "IN", bytes);
  core::MapDataBase in(files, "IN", core::MapDataBase::Use::kInput);
  const core::BaseHeaders<double> headers = in.ReadBaseHeaders();
  core::MapDataBase out(files, "OUT", core::MapDataBase::Use::kOutput);
  core::LineWriter<double> writer(out);
  writer.WriteHeaders(headers);
  out.Close();
  const Bytes& lsf = files.Get("OUT.LSF");
  ASSERT_EQ(lsf.size(), 80u);
  // The header block is carried over byte for byte; the control points go through numbers.
  EXPECT_EQ(Bytes(lsf.begin(), lsf.begin() + 16), Bytes(bytes.points.begin(), bytes.points.begin() + 16));
  // An MBF double has three fraction bits more than an IEEE double. The lowest bits 101 are 5
  // eighths of the last place that remains, so they round up, and 0x05 comes back as 0x08.
  EXPECT_EQ(Bytes(lsf.begin() + 16, lsf.begin() + 24), (Bytes{0x08, 0, 0, 0, 0, 0, 0, 0x81}));
  EXPECT_EQ(Bytes(lsf.begin() + 24, lsf.end()), Bytes(bytes.points.begin() + 24, bytes.points.begin() + 80));
}

TEST(LineWriter, ValuesMbfCannotHoldStopWithOverflow) {
  platform::MemoryFileSystem files;
  core::MapDataBase out(files, "OUT", core::MapDataBase::Use::kOutput);
  core::LineWriter<double> writer(out);
  // MBF doubles end near 1.7e38, far below this latitude.
  const double lat[] = {1e300}, lon[] = {0};
  try {
    writer.WriteLine(lat, lon, 1, core::LineIndexRecord{});
    FAIL() << "no failure";
  } catch (const platform::RunFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "Overflow: OUT.LSF");
  }
}

// The 100000 points take 8 bytes each, 800000 bytes against a limit of 1000. Opening, writing and
// closing all stand inside the try block, so the test does not depend on which of them meets the
// limit.
TEST(LineWriter, AFullDiskStopsTheRun) {
  platform::MemoryFileSystem files;
  files.LimitTotalBytes(1000);
  std::vector<float> x(100000, 1.0f), y(100000, 2.0f);
  try {
    core::DrawingDataBase out(files, "OUT", core::DrawingDataBase::Use::kOutput);
    core::LineWriter<float> writer(out);
    writer.WriteLine(x.data(), y.data(), 100000, core::LineIndexRecord{});
    writer.WriteHeaders(core::BaseHeaders<float>{});
    out.Close();
    FAIL() << "no failure";
  } catch (const platform::RunFailure& failure) {
    // The message is compared by its beginning alone, which leaves open the file it names.
    EXPECT_EQ(std::string(failure.what()).rfind("Disk full", 0), 0u) << failure.what();
  }
}

}  // namespace
