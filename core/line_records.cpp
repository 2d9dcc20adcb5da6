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
  if (!(rounded >= 1.0f)) throw platform::RunFailure("Bad record number: " + file);
  return static_cast<std::int64_t>(std::min(rounded, kRecordNumberCap));
}

std::int64_t LinesToVisit(float line_count, std::int64_t line_records_present) {
  if (!(line_count >= 1.0f)) return 0;
  const auto whole = static_cast<std::int64_t>(std::floor(std::min(line_count, kLargestExactRecord)));
  return std::max<std::int64_t>(std::min(whole, line_records_present), 0);
}

LineState ClassifyPointRange(const LineIndexRecord& record) {
  if (!(record.FirstPoint > 0.0f && record.LastPoint > 0.0f)) return LineState::kNonPositive;
  if (record.LastPoint < record.FirstPoint) return LineState::kReversed;
  if (std::nearbyint(record.FirstPoint) < 1.0f) return LineState::kRecordZero;
  return LineState::kRead;
}

}  // namespace core
