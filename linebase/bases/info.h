#pragma once

// linebase info in two steps: what a base holds and what in it does not fit
// (the findings), and the report that puts them into words.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "linebase/bases/input_base.h"
#include "linebase/bases/options.h"
#include "linebase/bases/summary.h"
#include "platform/files.h"

namespace linebase {

// How far apart neighbouring points lie: each point of a line and the next
// (within a ring of a piece-code line; repeated points left out), as a hint
// for the tolerance.
struct Spacing {
  std::int64_t steps = 0;
  double median = 0;     // of an even count, the mean of the two middle values
  double ninetieth = 0;  // the 90th percentile: 9 in 10 steps are no longer
};

template <typename T>
struct BaseFindings {
  BaseLocation location;
  VariantChoice variant;
  core::BaseHeaders<T> headers;
  // Records in the files, a partly present last one counted.
  std::uint64_t index_records = 0;
  std::uint64_t point_records = 0;
  std::int64_t line_records = 0;  // the index records after the header
  Summary<T> summary;             // of the lines a pass of the filters visits
  // In the unit of a drawing base; a map base's in metres, when measured.
  std::optional<Spacing> spacing;

  // Inconsistencies of the files and headers (the lines' own are in the
  // summary).
  bool index_empty = false;
  bool index_record_partial = false;  // the last index record is partly missing
  bool point_record_partial = false;
  bool leading_records_missing = false;    // fewer than the 5 leading point records
  bool line_count_not_whole = false;       // or below 0
  bool line_count_beyond_index = false;    // more lines claimed than line records present
  bool records_used_beyond_file = false;   // PointRecordsUsed
  bool records_used_not_whole = false;     // or below 0
  bool lines_beyond_records_used = false;  // ranges within the file but beyond PointRecordsUsed

  // What is unusual but harmless.
  std::optional<std::int64_t> records_after_line_count;  // line records LineCount leaves out
  bool reserved_not_five = false;                        // ReservedPointRecords
  std::vector<std::string> partial_files;                // of a filter run into the base not finished
};

// A map base's spacing is measured with map_distance, when given.
template <typename T>
BaseFindings<T> Examine(platform::FileSystem& files, const BaseLocation& location,
                        const VariantChoice& variant, const MapDistance& map_distance = {});

template <typename T>
void WriteInfo(const BaseFindings<T>& findings, std::ostream& out);
// The same findings as one JSON object, for scripts.
template <typename T>
void WriteInfoJson(const BaseFindings<T>& findings, std::ostream& out);

}  // namespace linebase
