#pragma once

// Which records of a line data base a filter reads: the index records a pass
// visits, and how a line's point range is read. Record numbers are held as
// singles and rounded to the nearest whole number (ties to even) when a
// record is accessed; they are exact up to 2^24.

#include <cstdint>
#include <string>

namespace core {

// The largest record number that a single holds exactly.
constexpr float kLargestExactRecord = 16777216.0f;

// One index record; record numbers and codes are singles, as stored.
struct LineIndexRecord {
  float FirstPoint = 0;
  float LastPoint = 0;
  float LineCode = 0;
  float Auxiliary1 = 0;
  float Auxiliary2 = 0;
};

// A record number held as a single, rounded to the nearest whole number (ties
// to even) when a record is accessed. A result below 1 stops the run with
// "Bad record number: FILE", FILE being the file that holds the number.
std::int64_t RecordNumber(float number, const std::string& file);

// The lines a pass visits are 1 ... LinesToVisit: up to LineCount, but no
// further than the last line record present in the index file, whatever its
// header claims, and no further than 2^24, where a single line number no
// longer steps by 1.
std::int64_t LinesToVisit(float line_count, std::int64_t line_records_present);
// The lines LineCount claims, as a pass would visit them were their records
// all present: LinesToVisit without the records.
std::int64_t LinesClaimed(float line_count);

// Where the files of an input base end short: of their leading records, of
// the lines its index header claims, or inside a record. A pass reads such a
// base as far as it goes.
struct BaseDamage {
  bool index_header_cut = false;  // the index file ends before the end of record 1
  float line_count = 0;           // as the header holds it
  std::int64_t lines_claimed = 0;
  std::int64_t line_records_present = 0;  // a last one partly present counted
  // The line whose record the index file ends inside, when it is one of
  // those claimed; 0 for none.
  std::int64_t line_record_cut = 0;
  bool leading_point_records_cut = false;  // the point file ends before the end of record 5
  std::int64_t point_record_cut = 0;       // the point record the point file ends inside; 0 for none
  std::int64_t point_records_present = 0;  // a last one partly present counted
  // Lines whose point range runs past the end of the point file (they are
  // cut, or not read), told from their index records.
  std::int64_t lines_past_points = 0;

  bool LinesMissing() const { return line_records_present < lines_claimed; }
  bool Any() const {
    return index_header_cut || LinesMissing() || line_record_cut > 0 || leading_point_records_cut ||
           point_record_cut > 0 || lines_past_points > 0;
  }
};

// The damage told by the sizes of the files: the records each holds (a last
// one partly present counted) and whether it ends inside one.
BaseDamage DamageOfBase(float line_count, std::int64_t index_records, bool index_ends_inside,
                        std::int64_t point_records, bool points_end_inside);

// How a line's point range (FirstPoint ... LastPoint) is read. The tests run
// in the order non-positive, reversed, record 0.
enum class LineState {
  kRead,         // points are read (possibly cut at the end of the point file)
  kNonPositive,  // FirstPoint or LastPoint not above 0: the filters skip the line
  kReversed,     // LastPoint < FirstPoint: no points
  kRecordZero,   // FirstPoint rounds to record 0: reading it stops the run
};

LineState ClassifyPointRange(const LineIndexRecord& record);

// A line written with no point, as the output allocation writes one: its
// LastPoint one below its FirstPoint. No damage, though its range reads no
// point.
inline bool WrittenWithoutPoints(const LineIndexRecord& record) {
  return ClassifyPointRange(record) == LineState::kReversed && record.LastPoint == record.FirstPoint - 1.0f;
}

}  // namespace core
