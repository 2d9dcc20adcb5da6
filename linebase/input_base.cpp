/*
 * Finds the two files of a line data base and tells whether it is a map or a drawing base.
 * LocateInputBase settles the name and records paths and sizes in a BaseLocation; ChooseVariant
 * works from that size, so it has to run second. A forced variant is taken at once, otherwise the
 * point file's length is tried, then PointRecordsUsed, then the highest LastPoint. What cannot be
 * settled ends in a thrown Failure whose text is meant for the user.
 */
#include "linebase/input_base.h"

#include <algorithm>
#include <cmath>

namespace linebase {
namespace {

// The extension must be passed in upper case, as only the letters of the name are raised:
// "roads.ndx" matches ".NDX". A name that is nothing but the extension does not match, so
// stripping never leaves an empty name.
bool EndsWithExtension(const std::string& name, std::string_view extension) {
  if (name.size() <= extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const char c = name[name.size() - extension.size() + i];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != extension[i]) return false;
  }
  return true;
}

// Takes off one extension at most: "a.ndx.lsf" becomes "a.ndx". The 4 is the length of both
// extensions.
std::string WithoutBaseExtension(const std::string& given) {
  if (EndsWithExtension(given, ".NDX") || EndsWithExtension(given, ".LSF")) return given.substr(0, given.size() - 4);
  return given;
}

// Returns a size for a regular file only; the other kinds throw. A status that could not be found
// out gets its own message with the reason, since the file may well exist.
std::uint64_t RegularFileSize(platform::FileSystem& files, const std::string& base, const std::string& path) {
  const platform::FileStatus status = files.Status(path);
  switch (status.kind) {
    case platform::FileStatus::Kind::kMissing:
      throw Failure(base + " is not a line data base: " + path + " does not exist");
    case platform::FileStatus::Kind::kUnknown: throw Failure("cannot open " + path + ": " + status.reason);
    case platform::FileStatus::Kind::kOther:
      throw Failure(base + " is not a line data base: " + path + " is not a file");
    case platform::FileStatus::Kind::kFile: break;
  }
  return status.size;
}

}  // namespace

BaseLocation LocateInputBase(platform::FileSystem& files, const std::string& given) {
  if (given.empty()) throw Failure("no base named");
  BaseLocation location;
  location.name = given;
  // The name as given goes first, so a base really called "A.NDX", with the file "A.NDX.NDX", can
  // still be opened. One of the two files is enough to keep that name; the missing one is then
  // reported below.
  if (!files.Status(given + ".NDX").Exists() && !files.Status(given + ".LSF").Exists()) {
    const std::string stripped = WithoutBaseExtension(given);
    if (stripped != given) location.name = stripped;
  }
  location.index_path = location.name + ".NDX";
  location.point_path = location.name + ".LSF";
  location.index_bytes = RegularFileSize(files, location.name, location.index_path);
  location.point_bytes = RegularFileSize(files, location.name, location.point_path);
  return location;
}

// Strips without looking at the disk, unlike LocateInputBase, since the output files need not
// exist yet.
std::string OutputBaseName(const std::string& given) {
  if (given.empty()) throw Failure("no output base named");
  return WithoutBaseExtension(given);
}

std::string_view VariantName(Variant variant) { return variant == Variant::kMap ? "map" : "drawing"; }

VariantChoice ChooseVariant(platform::FileSystem& files, const BaseLocation& location,
                            std::optional<Variant> forced) {
  // Returns before the length tests, so a forced variant accepts a point file of whatever length.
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
  // For example, 40 bytes are 5 records of 8 bytes but two and a half of 16.
  if (bytes % 16 != 0) return {Variant::kDrawing, "the point file holds whole 8-byte records only"};

  // A whole number of 16-byte records is also one of 8-byte records: the
  // index tells which the base was written with. The index file is the same
  // in both variants, so the base is read as either to look at it.
  const std::int64_t records8 = static_cast<std::int64_t>(bytes / 8);
  const std::int64_t records16 = static_cast<std::int64_t>(bytes / 16);
  core::DrawingDataBase base(files, location.name, core::DrawingDataBase::Use::kInput);
  const core::BaseHeaders<float> headers = base.ReadBaseHeaders();
  const float used = headers.PointRecordsUsed;
  const auto matches = [](float number, std::int64_t records) {
    return number == std::floor(number) && static_cast<double>(number) == static_cast<double>(records);
  };
  // A match counts only if the other length does not match as well. For 160 bytes, 10 means map
  // and 20 means drawing. An empty point file gives 0 for both, so a 0 decides nothing.
  if (matches(used, records16) && !matches(used, records8)) {
    return {Variant::kMap, "PointRecordsUsed counts 16-byte point records"};
  }
  if (matches(used, records8) && !matches(used, records16)) {
    return {Variant::kDrawing, "PointRecordsUsed counts 8-byte point records"};
  }
  // Takes the maximum over the lines because the last line of the index need not hold the last
  // points.
  float highest = 0.0f;
  const std::int64_t lines = base.LinesToVisit(headers.LineCount);
  for (std::int64_t i = 1; i <= lines; ++i) {
    highest = std::max(highest, base.ReadLineIndex(static_cast<float>(i)).LastPoint);
  }
  if (matches(highest, records16) && !matches(highest, records8)) {
    return {Variant::kMap, "the last line ends at the last 16-byte point record"};
  }
  if (matches(highest, records8) && !matches(highest, records16)) {
    return {Variant::kDrawing, "the last line ends at the last 8-byte point record"};
  }
  // Reached, for example, when 160 bytes go with a PointRecordsUsed and a highest LastPoint of 15,
  // which is neither 10 nor 20.
  throw Failure("cannot tell whether " + location.name +
                " is a map base or a drawing base (neither PointRecordsUsed nor the line ranges match the point "
                "file's length); give --map or --drawing");
}

}  // namespace linebase
