#pragma once

// linebase info in two steps: what a base holds and what in it does not fit
// (the findings), and the report that puts them into words.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "linebase/bases/input_base.h"
#include "linebase/bases/summary.h"
#include "platform/files.h"

namespace linebase {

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

template <typename T>
BaseFindings<T> Examine(platform::FileSystem& files, const BaseLocation& location,
                        const VariantChoice& variant);

template <typename T>
void WriteInfo(const BaseFindings<T>& findings, std::ostream& out);

}  // namespace linebase
