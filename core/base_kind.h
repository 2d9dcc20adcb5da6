#pragma once

// What a base is, told from its files alone: the name a user gave it, the
// variant its point file was written with, and the positions a map base can
// hold. The filters and linebase ask these same rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace core {

// The base a name given by a user stands for: the name itself, or, for a
// name ending in .NDX or .LSF (any case) under which no file of a base
// exists, the name without that ending ("COAST.NDX" names COAST).
std::string BaseNamed(platform::FileSystem& files, const std::string& given);

// The name without a last .NDX or .LSF (any case).
std::string WithoutBaseExtension(const std::string& given);

enum class BaseVariant { kDrawing, kMap };

// The variant of a base as its point file's length tells it, checked
// against the index: PointRecordsUsed, then the highest LastPoint of the
// lines a pass visits.
struct VariantEvidence {
  enum class Told {
    kNotWholeRecords,   // the length is no whole number of 8-byte records
    kEightByteRecords,  // whole 8-byte records, not 16-byte ones: drawing
    kPointRecordsUsed,  // PointRecordsUsed counts the records of one variant only
    kHighestLastPoint,  // the last line ends at the last record of one variant only
    kCannotTell,
  };
  Told told = Told::kCannotTell;
  std::optional<BaseVariant> variant;  // set for the three that tell
};

// The evidence of base_name.NDX (read when it exists; a missing index reads
// as zeros) and a point file of point_file_bytes bytes. Only reads.
VariantEvidence TellVariant(platform::FileSystem& files, const std::string& base_name,
                            std::uint64_t point_file_bytes);

// The evidence of an existing base; no variant when its point file is not a
// regular file (or is missing).
VariantEvidence TellVariantOfBase(platform::FileSystem& files, const std::string& base_name);

}  // namespace core
