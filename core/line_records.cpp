/*
 * Turns the raw singles of a line data base, and the record counts of its files, into bounded
 * integers and verdicts. LinesClaimed limits the header's count, LinesToVisit cuts that to the
 * records present, and DamageOfBase sets the same two figures side by side. The functions keep no
 * state between calls.
 */
#include "core/line_records.h"

#include <algorithm>
#include <cmath>

#include "platform/failure.h"

namespace core {
namespace {

// Far beyond any real file; keeps byte offsets of damaged record numbers in
// range (such records read as zeros).
constexpr float kRecordNumberCap = 1099511627776.0f;  // 2^40

}  // namespace

std::int64_t RecordNumber(float number, const std::string& file) {
  const float rounded = std::nearbyint(number);  // to nearest, ties to even
  // Negated so that NaN stops the run too; 0.5 ties to 0 and stops, 1.5 gives 2.
  if (!(rounded >= 1.0f)) throw platform::RunFailure("Bad record number: " + file);
  // Capped before the cast, which is undefined for a value beyond int64, infinity included.
  return static_cast<std::int64_t>(std::min(rounded, kRecordNumberCap));
}

std::int64_t LinesClaimed(float line_count) {
  if (!(line_count >= 1.0f)) return 0;
  // Rounds down, unlike RecordNumber: a count of 7.9 claims 7 lines.
  return static_cast<std::int64_t>(std::floor(std::min(line_count, kLargestExactRecord)));
}

std::int64_t LinesToVisit(float line_count, std::int64_t line_records_present) {
  return std::max<std::int64_t>(std::min(LinesClaimed(line_count), line_records_present), 0);
}

BaseDamage DamageOfBase(float line_count, std::int64_t index_records, bool index_ends_inside,
                        std::int64_t point_records, bool points_end_inside) {
  // Point records 1 to 5: the header block and the four control points.
  constexpr std::int64_t kLeadingPointRecords = 5;
  BaseDamage damage;
  damage.index_header_cut = index_records == 0 || (index_records == 1 && index_ends_inside);
  damage.line_count = line_count;
  damage.lines_claimed = LinesClaimed(line_count);
  // Record 1 is the header, so line n is record n + 1.
  damage.line_records_present = std::max<std::int64_t>(index_records - 1, 0);
  if (index_ends_inside && index_records >= 2 && damage.line_records_present <= damage.lines_claimed) {
    damage.line_record_cut = damage.line_records_present;
  }
  damage.leading_point_records_cut =
      point_records < kLeadingPointRecords || (point_records == kLeadingPointRecords && points_end_inside);
  if (points_end_inside && !damage.leading_point_records_cut) damage.point_record_cut = point_records;
  return damage;
}

LineState ClassifyPointRange(const LineIndexRecord& record) {
  if (!(record.FirstPoint > 0.0f && record.LastPoint > 0.0f)) return LineState::kNonPositive;
  if (record.LastPoint < record.FirstPoint) return LineState::kReversed;
  // Only a range in order gets here: 0.4 to 0.3 is reversed, 0.4 to 3 is record 0.
  if (std::nearbyint(record.FirstPoint) < 1.0f) return LineState::kRecordZero;
  return LineState::kRead;
}

}  // namespace core
