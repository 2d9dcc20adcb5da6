#include "linebase/input_base.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/record_file.h"

namespace linebase {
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

std::string WithoutBaseExtension(const std::string& given) {
  if (EndsWithExtension(given, ".NDX") || EndsWithExtension(given, ".LSF")) return given.substr(0, given.size() - 4);
  return given;
}

bool Exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

std::uint64_t RegularFileSize(const std::string& base, const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      throw Failure(base + " is not a line data base: " + path + " does not exist");
    }
    throw Failure("cannot open " + path + ": " + SystemReasonNow());
  }
  if (!S_ISREG(status.st_mode)) throw Failure(base + " is not a line data base: " + path + " is not a file");
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace

BaseLocation LocateInputBase(const std::string& given) {
  if (given.empty()) throw Failure("no base named");
  BaseLocation location;
  location.name = given;
  if (!Exists(given + ".NDX") && !Exists(given + ".LSF")) {
    const std::string stripped = WithoutBaseExtension(given);
    if (stripped != given) location.name = stripped;
  }
  location.index_path = location.name + ".NDX";
  location.point_path = location.name + ".LSF";
  location.index_bytes = RegularFileSize(location.name, location.index_path);
  location.point_bytes = RegularFileSize(location.name, location.point_path);
  return location;
}

std::string OutputBaseName(const std::string& given) {
  if (given.empty()) throw Failure("no output base named");
  return WithoutBaseExtension(given);
}

std::string_view VariantName(Variant variant) { return variant == Variant::kMap ? "map" : "drawing"; }

VariantChoice ChooseVariant(const BaseLocation& location, std::optional<Variant> forced) {
  if (forced) {
    return {*forced, std::string("given by --") + std::string(VariantName(*forced))};
  }
  const std::uint64_t bytes = location.point_bytes;
  if (bytes % 8 != 0) {
    throw Failure(location.name + " is not a line data base: " + location.point_path + " is " +
                  std::to_string(bytes) +
                  " bytes long, not a whole number of 8-byte (drawing) or 16-byte (map) point records"
                  " (--map or --drawing reads it all the same)");
  }
  if (bytes % 16 != 0) return {Variant::kDrawing, "the point file holds whole 8-byte records only"};

  // A whole number of 16-byte records is also one of 8-byte records: the
  // index tells which the base was written with.
  const std::int64_t records8 = static_cast<std::int64_t>(bytes / 8);
  const std::int64_t records16 = static_cast<std::int64_t>(bytes / 16);
  platform::PosixFileSystem files;
  platform::RecordFile index(files.OpenForReading(location.index_path), core::kIndexRecordLength);
  std::uint8_t record[core::kIndexRecordLength];
  index.Read(1, record);
  const float line_count = core::MbfSingleToFloat(record);
  const float used = core::MbfSingleToFloat(record + 8);
  const auto matches = [](float number, std::int64_t records) {
    return number == std::floor(number) && static_cast<double>(number) == static_cast<double>(records);
  };
  if (matches(used, records16) && !matches(used, records8)) {
    return {Variant::kMap, "PointRecordsUsed counts 16-byte point records"};
  }
  if (matches(used, records8) && !matches(used, records16)) {
    return {Variant::kDrawing, "PointRecordsUsed counts 8-byte point records"};
  }
  float highest = 0.0f;
  const std::int64_t lines = std::min<std::int64_t>(index.RecordsPresent() - 1,
                                                    line_count >= 1.0f ? static_cast<std::int64_t>(std::min(
                                                                             line_count, core::kLargestExactRecord))
                                                                       : 0);
  for (std::int64_t i = 1; i <= lines; ++i) {
    index.Read(i + 1, record);
    highest = std::max(highest, core::MbfSingleToFloat(record + 4));
  }
  if (matches(highest, records16) && !matches(highest, records8)) {
    return {Variant::kMap, "the last line ends at the last 16-byte point record"};
  }
  if (matches(highest, records8) && !matches(highest, records16)) {
    return {Variant::kDrawing, "the last line ends at the last 8-byte point record"};
  }
  throw Failure("cannot tell whether " + location.name +
                " is a map base or a drawing base (neither PointRecordsUsed nor the line ranges match the point "
                "file's length); give --map or --drawing");
}

}  // namespace linebase
