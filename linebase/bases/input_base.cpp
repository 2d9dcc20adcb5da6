/*
 * Finds the two files of an existing base, keeps an output from replacing them, and settles
 * whether the points are read as drawing or map records. LocateInputBase fills a BaseLocation with
 * paths and byte sizes; ChooseVariant works from its point_bytes, so locating comes first. No
 * state is kept between calls, and each refusal is thrown as a Failure whose text is meant for the
 * user.
 */
#include "linebase/bases/input_base.h"

#include "core/base_kind.h"

namespace linebase {
namespace {

std::uint64_t RegularFileSize(platform::FileSystem& files, const std::string& base, const std::string& path) {
  const platform::FileStatus status = files.Status(path);
  switch (status.kind) {
    case platform::FileStatus::Kind::kMissing:
      throw Failure(base + " is not a line data base: " + path + " does not exist");
    case platform::FileStatus::Kind::kUnknown:
      throw Failure("cannot open " + path + ": " + status.reason);
    case platform::FileStatus::Kind::kOther:
      throw Failure(base + " is not a line data base: " + path + " is not a file");
    // The one kind that leaves the switch, so the size returned is that of a regular file.
    case platform::FileStatus::Kind::kFile:
      break;
  }
  return status.size;
}

}  // namespace

BaseLocation LocateInputBase(platform::FileSystem& files, const std::string& given) {
  if (given.empty()) throw Failure("no base named");
  BaseLocation location;
  location.name = core::BaseNamed(files, given);
  location.index_path = location.name + ".NDX";
  location.point_path = location.name + ".LSF";
  location.index_bytes = RegularFileSize(files, location.name, location.index_path);
  location.point_bytes = RegularFileSize(files, location.name, location.point_path);
  return location;
}

void RefuseWritingOver(platform::FileSystem& files, const BaseLocation& input, const std::string& output) {
  for (const std::string& path : {input.index_path, input.point_path}) {
    // SameFile also catches an output that reaches the file by another path; the message then adds
    // that path, which would only repeat the output when both are spelled alike.
    if (files.SameFile(output, path)) {
      throw Failure("cannot write " + output + ": it is " + (output == path ? "" : path + ", ") +
                    "a file of the input base " + input.name);
    }
  }
}

std::string ShortName(const BaseLocation& location) {
  const std::size_t slash = location.name.rfind('/');
  // For data/COAST the slash is at 4, so the short name starts at 5: COAST.
  return slash == std::string::npos ? location.name : location.name.substr(slash + 1);
}

std::string OutputBaseName(const std::string& given) {
  if (given.empty()) throw Failure("no output base named");
  return core::WithoutBaseExtension(given);
}

// ChooseVariant puts these words after "--" in its reason, so they must stay equal to the option
// names.
std::string_view VariantName(Variant variant) { return variant == Variant::kMap ? "map" : "drawing"; }

VariantChoice ChooseVariant(platform::FileSystem& files, const BaseLocation& location,
                            std::optional<Variant> forced) {
  // A forced variant returns before the length is looked at, so it is accepted even for a point
  // file that ends in a broken record.
  if (forced) {
    return {*forced, std::string("given by --") + std::string(VariantName(*forced))};
  }
  const std::uint64_t bytes = location.point_bytes;
  const core::VariantEvidence evidence = core::TellVariant(files, location.name, bytes);
  const Variant told = evidence.variant == core::BaseVariant::kMap ? Variant::kMap : Variant::kDrawing;
  const char* const record = told == Variant::kMap ? "16-byte" : "8-byte";
  switch (evidence.told) {
    case core::VariantEvidence::Told::kNotWholeRecords:
      throw Failure(location.name + " is not a line data base: " + location.point_path + " is " +
                    std::to_string(bytes) +
                    " bytes long, not a whole number of 8-byte (drawing) or 16-byte (map) point records"
                    " (--map or --drawing reads it all the same)");
    // A length of 24, for example, makes three 8-byte records but one and a half 16-byte ones,
    // which leaves only a drawing base.
    case core::VariantEvidence::Told::kEightByteRecords:
      return {told, "the point file holds whole 8-byte records only"};
    case core::VariantEvidence::Told::kPointRecordsUsed:
      return {told, std::string("PointRecordsUsed counts ") + record + " point records"};
    case core::VariantEvidence::Told::kHighestLastPoint:
      return {told, std::string("the last line ends at the last ") + record + " point record"};
    case core::VariantEvidence::Told::kCannotTell:
      break;
  }
  throw Failure(
      "cannot tell whether " + location.name +
      " is a map base or a drawing base (neither PointRecordsUsed nor the line ranges match the point "
      "file's length); give --map or --drawing");
}

}  // namespace linebase
