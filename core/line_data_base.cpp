#include "core/line_data_base.h"

namespace core {
namespace {

// Far beyond any real file; keeps byte offsets of damaged record numbers in
// range (such records read as zeros).
constexpr float kRecordNumberCap = 1099511627776.0f;  // 2^40

}  // namespace

std::int64_t RecordNumber(float number) {
  const float rounded = std::nearbyint(number);  // to nearest, ties to even
  if (!(rounded >= 1.0f)) throw platform::RunFailure("Bad record number");
  return static_cast<std::int64_t>(std::min(rounded, kRecordNumberCap));
}

}  // namespace core
