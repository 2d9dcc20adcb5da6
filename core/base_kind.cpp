#include "core/base_kind.h"

#include <algorithm>
#include <cmath>

#include "core/line_data_base.h"

namespace core {
namespace {

bool EndsWithExtension(const std::string& name, std::string_view extension) {
  if (name.size() <= extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const char c = name[name.size() - extension.size() + i];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != extension[i]) return false;
  }
  return true;
}

// A record number that counts exactly the given records.
bool Counts(float number, std::int64_t records) {
  return number == std::floor(number) && static_cast<double>(number) == static_cast<double>(records);
}

// The variant whose record count the number matches, when it matches one
// only.
std::optional<BaseVariant> MatchedVariant(float number, std::int64_t records8, std::int64_t records16) {
  const bool drawing = Counts(number, records8);
  const bool map = Counts(number, records16);
  if (drawing == map) return std::nullopt;
  return map ? BaseVariant::kMap : BaseVariant::kDrawing;
}

}  // namespace

std::string WithoutBaseExtension(const std::string& given) {
  if (EndsWithExtension(given, ".NDX") || EndsWithExtension(given, ".LSF"))
    return given.substr(0, given.size() - 4);
  return given;
}

std::string BaseNamed(platform::FileSystem& files, const std::string& given) {
  if (files.Status(given + ".NDX").Exists() || files.Status(given + ".LSF").Exists()) return given;
  return WithoutBaseExtension(given);
}

VariantEvidence TellVariant(platform::FileSystem& files, const std::string& base_name,
                            std::uint64_t point_file_bytes) {
  using Told = VariantEvidence::Told;
  if (point_file_bytes % 8 != 0) return {Told::kNotWholeRecords, std::nullopt};
  if (point_file_bytes % 16 != 0) return {Told::kEightByteRecords, BaseVariant::kDrawing};
  if (files.Status(base_name + ".NDX").kind != platform::FileStatus::Kind::kFile) return {};

  // A whole number of 16-byte records is also one of 8-byte records: the
  // index tells which the base was written with. The index file is the same
  // in both variants, so the base is read as either to look at it.
  const auto records8 = static_cast<std::int64_t>(point_file_bytes / 8);
  const auto records16 = static_cast<std::int64_t>(point_file_bytes / 16);
  DrawingDataBase base(files, base_name, DrawingDataBase::Use::kInput);
  const BaseHeaders<float> headers = base.ReadBaseHeaders();
  if (const auto variant = MatchedVariant(headers.PointRecordsUsed, records8, records16)) {
    return {Told::kPointRecordsUsed, variant};
  }
  float highest = 0.0f;
  const std::int64_t lines = base.LinesToVisit(headers.LineCount);
  for (std::int64_t i = 1; i <= lines; ++i) {
    highest = std::max(highest, base.ReadLineIndex(static_cast<float>(i)).LastPoint);
  }
  if (const auto variant = MatchedVariant(highest, records8, records16))
    return {Told::kHighestLastPoint, variant};
  return {};
}

VariantEvidence TellVariantOfBase(platform::FileSystem& files, const std::string& base_name) {
  const platform::FileStatus points = files.Status(base_name + ".LSF");
  if (points.kind != platform::FileStatus::Kind::kFile) return {};
  return TellVariant(files, base_name, points.size);
}

}  // namespace core
