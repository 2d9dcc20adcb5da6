// Corrupt input bases through the built programs. Where the data can be read
// the run must finish with the correct output base, byte for byte; what
// correct means is told at each row. A base whose files end short of what
// they hold (lines cut, lines missing, a file cut inside a record) is said to
// be damaged at the start and at the finish, and the run ends with a status
// of its own. A point number that rounds to record 0 stops the run with the
// failure report. The input base is never changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "faults/fault_run.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::Bytes;
using Points = std::vector<std::array<double, 2>>;

// Five points at records 6 to 10; P[k] is record 6 + k. All hold few enough
// bits to pass through both MBF widths unchanged.
const Points P = {{40.25, -75.5}, {40.5, -75.25}, {40.75, -75.125}, {41, -74.75}, {41.5, -74.5}};

std::size_t PointRecordLength(bool map) { return map ? 16 : 8; }
// Offset of a coordinate (0 first, 1 second) of a point record.
std::size_t PointField(bool map, int record, int coordinate) {
  return static_cast<std::size_t>(record - 1) * PointRecordLength(map) +
         static_cast<std::size_t>(coordinate) * (map ? 8 : 4);
}
std::size_t ExponentOfPointField(bool map, int record, int coordinate) {
  return PointField(map, record, coordinate) + (map ? 7 : 3);
}
// Offset of a field of line i's index record (0 FirstPoint ... 4 Auxiliary2)
// or, for line 0, of the header (0 LineCount).
std::size_t IndexField(int line, int field) {
  return static_cast<std::size_t>(line) * 20 + static_cast<std::size_t>(field) * 4;
}
void Zero(Bytes& bytes, std::size_t offset, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[offset + i] = 0;
}
void CopyBytes(const Bytes& from, Bytes& to, std::size_t from_offset, std::size_t to_offset,
               std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) to[to_offset + i] = from[from_offset + i];
}

struct Expected {
  BaseBytes input;
  BaseBytes output;                   // when the run finishes
  std::string failure;                // the first report line when it must stop
  std::vector<std::string> messages;  // lines the console must show
  bool damaged = false;               // the run finishes with the status of a damaged input base
};

const std::string kDamaged = "THE INPUT DATA BASE IS DAMAGED: ";

// A damaged base: the lines the run shows at the start, and again at the
// finish, with those of its passes.
void Damaged(Expected& e, const std::vector<std::string>& lines) {
  e.damaged = true;
  for (const std::string& line : lines) e.messages.push_back(line);
}

// LineCount says more lines than the index file holds (or fewer, or none):
// the pass visits the records present up to LineCount. The header's bytes
// are patched after the build: an exponent byte, or the sign bit.
Expected LineCountCase(bool map, double line_count, int exponent_byte, bool negative, int lines_visited) {
  Expected e;
  BaseBuilder in(map);
  in.LineCount(line_count).Line(250, {P[0], P[1]}, 1, 2).Line(250, {P[2], P[3], P[4]}, 3, 4);
  e.input = in.Build();
  if (exponent_byte >= 0) e.input.index[IndexField(0, 0) + 3] = static_cast<std::uint8_t>(exponent_byte);
  if (negative) e.input.index[IndexField(0, 0) + 2] |= 0x80;
  BaseBuilder out(map);
  if (lines_visited >= 1) out.Line(250, {P[0], P[1]}, 1, 2).HeaderTail(1, 2);
  if (lines_visited >= 2) out.Line(250, {P[2], P[3], P[4]}, 3, 4).HeaderTail(3, 4);
  e.output = out.Build();
  return e;
}

Expected HugeLineCount(bool map) {
  Expected e = LineCountCase(map, 1e30, -1, false, 2);  // the tests' encoder cuts its last bits
  Damaged(e,
          {kDamaged + "ITS INDEX HEADER CLAIMS 9.999999E+29 LINES, ITS INDEX FILE HOLDS THE RECORDS OF 2"});
  return e;
}
Expected LineCountWithExponent255(bool map) {  // about 1.3e38
  Expected e = LineCountCase(map, 1.5, 255, false, 2);
  Damaged(e,
          {kDamaged + "ITS INDEX HEADER CLAIMS 1.276059E+38 LINES, ITS INDEX FILE HOLDS THE RECORDS OF 2"});
  return e;
}
Expected NegativeLineCount(bool map) { return LineCountCase(map, 5, -1, true, 0); }
Expected FractionalLineCount(bool map) { return LineCountCase(map, 1.5, -1, false, 1); }
Expected LineCountWithExponent1(bool map) { return LineCountCase(map, 2, 1, false, 0); }  // reads as 0

// Lines whose point numbers are not both positive are skipped, whatever
// their code; only the whole line is written.
Expected NegativePointNumbers(bool map) {
  Expected e;
  BaseBuilder in(map);
  in.Points(P)
      .Record(-3, 8, 250)
      .Record(7, -1, 5)
      .Record(-8, -6, 450)
      .Record(6, 10, 250, 1, 2)
      .Record(0, 7, 250);
  e.input = in.Build();
  e.output = BaseBuilder(map).Line(250, P, 1, 2).HeaderTail(1, 2).Build();
  return e;
}

// Fractional point numbers: J runs from FirstPoint in steps of 1 while
// J <= LastPoint, each J rounded to the nearest record, ties to even.
Expected FractionalPointNumbers(bool map) {
  Expected e;
  BaseBuilder in(map);
  in.Points(P).Record(6.5, 9.5, 250).Record(5.6, 7.2, 250).Record(6, 8.7, 250);
  e.input = in.Build();
  e.output = BaseBuilder(map)
                 .Line(250, {P[0], P[2], P[2], P[4]})  // 6.5 7.5 8.5 9.5 -> records 6 8 8 10
                 .Line(250, {P[0], P[1]})              // 5.6 6.6 -> records 6 7
                 .Line(250, {P[0], P[1], P[2]})        // 6 7 8
                 .Build();
  return e;
}

Expected PointNumberRoundingToZero(bool map) {
  Expected e;
  BaseBuilder in(map);
  in.Points(P).Record(6, 7, 250).Record(0.5, 7, 250);  // 0.5 is above 0 but rounds to record 0
  e.input = in.Build();
  e.failure = "Bad record number: IN.NDX";
  return e;
}

// Exponent bytes 0, 1 and 2 in a single read as 0 and are written as four
// zero bytes; in a double only 0 reads as 0 (1 and 2 are tiny values that
// pass through). Exponent 255, the top of the MBF range, is read and written
// back as the same value.
Expected CoordinateExponents(bool map) {
  Expected e;
  e.input = BaseBuilder(map).Line(250, P).Build();
  Bytes& points = e.input.points;
  points[ExponentOfPointField(map, 6, 0)] = 0;  // fraction bits left set
  points[ExponentOfPointField(map, 7, 0)] = 1;
  points[ExponentOfPointField(map, 8, 1)] = 2;
  points[ExponentOfPointField(map, 9, 0)] = 255;
  points[ExponentOfPointField(map, 10, 1)] = 255;
  e.output = e.input;
  const std::size_t width = map ? 8 : 4;
  Zero(e.output.points, PointField(map, 6, 0), width);
  if (!map) {
    Zero(e.output.points, PointField(map, 7, 0), width);
    Zero(e.output.points, PointField(map, 8, 1), width);
  }
  return e;
}

// Exponent bytes in index fields: a code of exponent 255 is a copied code
// written back as the same value; an auxiliary value of exponent 1 reads as
// 0, one of exponent 255 is carried through; a FirstPoint of exponent 0 or 2
// reads as 0 and the line is skipped; a LastPoint of exponent 255 runs past
// the end of the point file and the line is cut there.
Expected IndexFieldExponents(bool map) {
  Expected e;
  BaseBuilder in(map);
  in.Points(P).Record(6, 7, 777, 5, 6).Record(6, 10, 250).Record(7, 10, 250).Record(8, 9, 250, 7, 8);
  e.input = in.Build();
  Bytes& index = e.input.index;
  index[IndexField(1, 2) + 3] = 255;  // code
  index[IndexField(1, 3) + 3] = 1;    // Auxiliary1
  index[IndexField(1, 4) + 3] = 255;  // Auxiliary2
  index[IndexField(2, 0) + 3] = 0;    // FirstPoint, fraction bits left set
  index[IndexField(3, 0) + 3] = 2;    // FirstPoint
  index[IndexField(4, 1) + 3] = 255;  // LastPoint

  BaseBytes out = BaseBuilder(map)
                      .Line(777, {P[0], P[1]}, 0, 6)
                      .Line(250, {P[2], P[3], P[4]}, 7, 8)
                      .HeaderTail(7, 8)
                      .Build();
  CopyBytes(index, out.index, IndexField(1, 2), IndexField(1, 2), 4);
  CopyBytes(index, out.index, IndexField(1, 4), IndexField(1, 4), 4);
  e.output = out;
  Damaged(e, {"LINE 4 CUT AFTER POINT RECORD 10: ITS RANGE RUNS PAST THE END OF THE POINT FILE",
              " 1 LINES CUT, 0 LINES NOT READ: THEIR RANGES RUN PAST THE LAST POINT RECORD"});
  return e;
}

// A range that runs past the last point record is read up to it; one that
// lies wholly past it reads no point and is written as a line of none.
Expected RangesPastTheEnd(bool map) {
  Expected e;
  BaseBuilder in(map);
  in.Points(P).Record(8, 20, 250).Record(50, 60, 250).Record(9.5, 30.5, 250).Record(6, 16777220, 250);
  e.input = in.Build();
  e.output = BaseBuilder(map)
                 .Line(250, {P[2], P[3], P[4]})
                 .Line(250, {})
                 .Line(250, {P[4], P[4]})  // 9.5 10.5 -> records 10 10; 11.5 lies past the end
                 .Line(250, P)
                 .Build();
  Damaged(e, {"LINE 1 CUT AFTER POINT RECORD 10: ITS RANGE RUNS PAST THE END OF THE POINT FILE",
              "LINE 2 NOT READ: ITS RANGE LIES PAST THE END OF THE POINT FILE",
              "LINE 3 CUT AFTER POINT RECORD 10: ITS RANGE RUNS PAST THE END OF THE POINT FILE",
              "LINE 4 CUT AFTER POINT RECORD 10: ITS RANGE RUNS PAST THE END OF THE POINT FILE",
              // The line not read is not counted as read.
              " 3 LINES READ, 4 LINES WRITTEN",
              " 3 LINES CUT, 1 LINES NOT READ: THEIR RANGES RUN PAST THE LAST POINT RECORD"});
  return e;
}

// A last point record that is only partly present reads zeros for its
// missing bytes: with its last three bytes gone the second coordinate has
// exponent byte 0 and reads 0; with all but one byte gone both read 0.
Expected PartLastRecord(bool map, std::size_t missing, const std::array<double, 2>& last_read) {
  Expected e;
  e.input = BaseBuilder(map).Line(250, P).Build();
  e.input.points.resize(e.input.points.size() - missing);
  e.output = BaseBuilder(map).Line(250, {P[0], P[1], P[2], P[3], last_read}).Build();
  Damaged(e, {kDamaged + "ITS POINT FILE ENDS INSIDE POINT RECORD 10"});
  return e;
}
Expected LastRecordWithoutThreeBytes(bool map) { return PartLastRecord(map, 3, {P[4][0], 0}); }
Expected LastRecordOfOneByte(bool map) { return PartLastRecord(map, PointRecordLength(map) - 1, {0, 0}); }

// An index file cut inside its last line record reads zeros for the missing
// bytes: with the last ten bytes gone the code's exponent byte is 0, so the
// line is read with code 0 (a copied code) and auxiliary values 0. An index
// file cut inside its header holds no line record at all.
Expected IndexCutInsideTheLastRecord(bool map) {
  Expected e;
  e.input = BaseBuilder(map).Line(250, {P[0], P[1]}, 1, 2).Line(250, {P[2], P[3], P[4]}, 3, 4).Build();
  e.input.index.resize(e.input.index.size() - 10);
  e.output = BaseBuilder(map).Line(250, {P[0], P[1]}, 1, 2).Line(0, {P[2], P[3], P[4]}).Build();
  Damaged(e, {kDamaged + "ITS INDEX FILE ENDS INSIDE THE RECORD OF LINE 2"});
  return e;
}
Expected IndexCutInsideTheHeader(bool map) {
  Expected e;
  e.input = BaseBuilder(map).Line(250, {P[0], P[1]}, 1, 2).Build();
  e.input.index.resize(7);
  e.output = BaseBuilder(map).Build();
  Damaged(e, {kDamaged + "ITS INDEX FILE ENDS BEFORE THE END OF ITS HEADER",
              kDamaged + "ITS INDEX HEADER CLAIMS 1 LINES, ITS INDEX FILE HOLDS THE RECORDS OF 0"});
  return e;
}
// The index file cut after the record of the first of 2038 lines, and
// inside that of the first of three: the lines that are there are written.
Expected IndexCutShortOfItsLines(bool map) {
  Expected e;
  BaseBuilder in(map);
  in.LineCount(2038).Line(250, {P[0], P[1]}, 1, 2).Line(250, {P[2], P[3], P[4]}, 3, 4);
  e.input = in.Build();
  e.input.index.resize(40);
  e.output = BaseBuilder(map).Line(250, {P[0], P[1]}, 1, 2).HeaderTail(1, 2).Build();
  Damaged(e, {kDamaged + "ITS INDEX HEADER CLAIMS 2038 LINES, ITS INDEX FILE HOLDS THE RECORDS OF 1"});
  return e;
}
Expected IndexCutInsideTheFirstOfItsLines(bool map) {
  Expected e;
  e.input = BaseBuilder(map).LineCount(3).Line(250, {P[0], P[1]}, 1, 2).Build();
  e.input.index.resize(30);
  e.output = BaseBuilder(map).Line(0, {P[0], P[1]}).Build();
  Damaged(e, {kDamaged + "ITS INDEX HEADER CLAIMS 3 LINES, ITS INDEX FILE HOLDS THE RECORDS OF 1",
              kDamaged + "ITS INDEX FILE ENDS INSIDE THE RECORD OF LINE 1"});
  return e;
}
// A point file cut inside its control points.
Expected PointFileCutInsideTheControlPoints(bool map) {
  Expected e;
  e.input = BaseBuilder(map).Build();
  e.input.points.resize(3 * PointRecordLength(map) + 1);
  BaseBytes out = BaseBuilder(map).Build();
  // What was read of them: the header block and the first two control
  // points whole, one byte of the third, which reads as 0, and nothing of the
  // fourth.
  CopyBytes(e.input.points, out.points, 0, 0, 3 * PointRecordLength(map));
  Zero(out.points, 3 * PointRecordLength(map), 2 * PointRecordLength(map));
  e.output = out;
  Damaged(e, {kDamaged + "ITS POINT FILE ENDS BEFORE THE END OF ITS HEADER BLOCK AND CONTROL POINTS"});
  return e;
}

struct CorruptCase {
  const char* id;
  Expected (*make)(bool map);
};

const CorruptCase kCases[] = {
    {"LineCount 1e30", HugeLineCount},
    {"LineCount of exponent byte 255", LineCountWithExponent255},
    {"negative LineCount", NegativeLineCount},
    {"fractional LineCount", FractionalLineCount},
    {"LineCount of exponent byte 1", LineCountWithExponent1},
    {"negative point numbers", NegativePointNumbers},
    {"fractional point numbers", FractionalPointNumbers},
    {"point number rounding to record 0", PointNumberRoundingToZero},
    {"exponent bytes 0, 1, 2 and 255 in coordinates", CoordinateExponents},
    {"exponent bytes in index fields", IndexFieldExponents},
    {"ranges past the end of the point file", RangesPastTheEnd},
    {"last record without its last three bytes", LastRecordWithoutThreeBytes},
    {"last record of one byte", LastRecordOfOneByte},
    {"index file cut inside its last record", IndexCutInsideTheLastRecord},
    {"index file cut inside its header", IndexCutInsideTheHeader},
    {"index file cut short of the lines its header claims", IndexCutShortOfItsLines},
    {"index file cut inside the first of its lines", IndexCutInsideTheFirstOfItsLines},
    {"point file cut inside its control points", PointFileCutInsideTheControlPoints},
};

TEST(CorruptBases, ReadWhatCanBeReadAndStopOnARecordZero) {
  for (bool map : {false, true}) {
    for (const CorruptCase& row : kCases) {
      const std::string id = std::string(row.id) + (map ? " (takvur)" : " (borven)");
      const Expected e = row.make(map);
      testing_support::TempDirectory dir;
      testing_support::PutBase(dir.Path(), "IN", e.input);
      testing_support::WriteText(dir.Path() / "P.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");
      const faults::FileSnapshot input(dir.Path(), {"IN.NDX", "IN.LSF"});
      const faults::Outcome run =
          faults::RunProgram(map ? TAKVUR_PATH : BORVEN_PATH, dir.Path(),
                             map ? "IN\nOUT\nP.PRM\n0.5\n-1\n" : "IN\nOUT\n0.5\n-1\n");
      ASSERT_FALSE(run.hung) << id;
      EXPECT_EQ(input.Changed(), "") << id;
      if (!e.failure.empty()) {
        EXPECT_EQ(run.status, 1) << id;
        EXPECT_EQ(run.err, e.failure + "\n" + faults::kNotChanged + "\n") << id;
        EXPECT_FALSE(faults::Exists(dir.Path() / "OUT.NDX")) << id;
        EXPECT_FALSE(faults::Exists(dir.Path() / "OUT.LSF")) << id;
        EXPECT_EQ(faults::PartialFilesLeft(dir.Path(), "OUT"), "") << id;
        continue;
      }
      // The answers are piped: a damaged input base has a status of its own.
      EXPECT_EQ(run.status, e.damaged ? 3 : 0) << id << "\n" << run.err;
      EXPECT_EQ(run.err, "") << id;
      const BaseBytes output = faults::ReadBase(dir.Path(), "OUT");
      EXPECT_EQ(faults::Difference(output.index, e.output.index), "") << id << ": index file";
      EXPECT_EQ(faults::Difference(output.points, e.output.points), "") << id << ": point file";
      for (const std::string& message : e.messages) {
        EXPECT_NE(run.out.find(message + "\n"), std::string::npos)
            << id << ": no line \"" << message << "\"\n"
            << run.out;
      }
      if (e.messages.empty()) {
        EXPECT_EQ(run.out.find(" OF THE POINT FILE"), std::string::npos) << id;
      }
      // Said before the first pass, and again at the finish.
      for (const std::string& message : e.messages) {
        if (message.rfind(kDamaged, 0) != 0) continue;
        const std::size_t first = run.out.find(message + "\n");
        const std::size_t pass = run.out.find("ENTER CODE TO BE SELECTED");
        EXPECT_LT(first, pass) << id << ": \"" << message << "\" at the start";
        EXPECT_NE(run.out.find(message + "\n", pass), std::string::npos)
            << id << ": \"" << message << "\" at the finish";
      }
      const bool files_damaged =
          std::any_of(e.messages.begin(), e.messages.end(),
                      [](const std::string& line) { return line.rfind(kDamaged, 0) == 0; });
      EXPECT_EQ(run.out.find(kDamaged) != std::string::npos, files_damaged) << id << "\n" << run.out;
    }
  }
}

// Coordinates near the top of the single range (exponent byte 255) make the
// distance terms of the thinning overflow; the run must still end, with what
// single-precision arithmetic gives. The line is P1 (0, 0), P2 (H, 1),
// P3 (2, H), P4 (H, -H), P5 (10, 0), H about 2^126. Worked by hand: P2 is the
// first split (its squared distance from P1 overflows to infinity, the
// farthest); P3 and P4 lie at inf / inf, not a number, from the chord P2-P5,
// which never counts as farther than 0, so that segment is accepted at any
// positive tolerance: P1, P2, P5 are kept. With tolerance 0 (0 < 0 fails)
// every point is kept.
BaseBytes HugeCoordinateLine(double code) {
  BaseBytes base = BaseBuilder(false).Line(code, {{0, 0}, {1.5, 1}, {2, 1.75}, {1.25, -3}, {10, 0}}).Build();
  base.points[ExponentOfPointField(false, 7, 0)] = 255;
  base.points[ExponentOfPointField(false, 8, 1)] = 255;
  base.points[ExponentOfPointField(false, 9, 0)] = 255;
  base.points[ExponentOfPointField(false, 9, 1)] = 255;
  return base;
}

TEST(CorruptBases, HugeCoordinatesInAThinnedDrawingLine) {
  struct Row {
    double code;
    const char* tolerance;
    std::vector<int> kept_records;
  };
  const Row rows[] = {
      {5, "0", {6, 7, 8, 9, 10}},   {5, "0.5", {6, 7, 10}},   {5, "1e30", {6, 7, 10}},
      {450, "0", {6, 7, 8, 9, 10}}, {450, "0.5", {6, 7, 10}},  // one piece: P1 never comes back
  };
  for (const Row& row : rows) {
    const std::string id = std::to_string(static_cast<int>(row.code)) + " tolerance " + row.tolerance;
    const BaseBytes input = HugeCoordinateLine(row.code);
    BaseBuilder out(false);
    out.Line(row.code, std::vector<std::array<double, 2>>(row.kept_records.size(), {0, 0}));
    BaseBytes want = out.Build();
    for (std::size_t k = 0; k < row.kept_records.size(); ++k) {
      CopyBytes(input.points, want.points, PointField(false, row.kept_records[k], 0),
                PointField(false, 6 + static_cast<int>(k), 0), 8);
    }
    testing_support::TempDirectory dir;
    testing_support::PutBase(dir.Path(), "IN", input);
    const faults::Outcome run =
        faults::RunProgram(BORVEN_PATH, dir.Path(), std::string("IN\nOUT\n") + row.tolerance + "\n-1\n");
    ASSERT_FALSE(run.hung) << id;
    EXPECT_EQ(run.status, 0) << id << "\n" << run.err;
    const BaseBytes output = faults::ReadBase(dir.Path(), "OUT");
    EXPECT_EQ(faults::Difference(output.index, want.index), "") << id << ": index file";
    EXPECT_EQ(faults::Difference(output.points, want.points), "") << id << ": point file";
    EXPECT_EQ(run.out.find("INTERNAL ERROR"), std::string::npos) << id;
  }
}

}  // namespace
