#pragma once

// The base's own fields that no line holds (its variant, the point header
// block, the four control points) as named text items. They travel with an
// export as layer metadata where the format keeps it (GeoPackage), else in a
// small file beside it (OUT.linebase); GDAL's LineBase driver shows them as
// its layer's metadata and takes them back when it writes a base. Exports of
// older versions carried the same fields in a first feature of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/line_data_base.h"
#include "linebase/bases/text_output.h"

namespace linebase {

inline constexpr const char* kVariantItem = "LINEBASE_VARIANT";               // "drawing" or "map"
inline constexpr const char* kHeaderBlockItem = "LINEBASE_HEADER_BLOCK";      // hex
inline constexpr const char* kControlPointsItem = "LINEBASE_CONTROL_POINTS";  // "X1 Y1 ... X4 Y4"
// Lines without points, beside an export to a format that keeps no feature
// without a geometry (FlatGeobuf): "LINE CODE AUX1 AUX2" each, separated by
// ", ".
inline constexpr const char* kLinesWithoutPointsItem = "LINEBASE_LINES_WITHOUT_POINTS";

using HeaderItems = std::vector<std::pair<std::string, std::string>>;

// The value of the item of that name, or none.
std::optional<std::string> ItemValue(const HeaderItems& items, std::string_view name);

// The items of a base's headers: its variant, the header block in hex and
// the control points as x y (longitude latitude in a map base), each number
// in its shortest form.
template <typename T>
HeaderItems ItemsOfHeaders(const core::BaseHeaders<T>& headers);

// What the items gave.
struct HeaderGiven {
  bool header_block = false;
  bool control_points = false;
};

// The items present taken into headers. An item of the other variant is
// refused: "SOURCE was exported from a map base: " + how_to_take + "map"; so
// is a value that does not read, naming the item.
template <typename T>
HeaderGiven TakeHeaderItems(const HeaderItems& items, const std::string& source, std::string_view how_to_take,
                            core::BaseHeaders<T>& headers);

// The file beside an export that holds its items: OUT.linebase.
std::string HeaderFileName(const std::string& output);
// "NAME=VALUE" lines after a comment line that tells what the file is.
std::string HeaderFileText(const HeaderItems& items, const std::string& output);
// The "NAME=VALUE" lines of such a text; other lines are passed over.
HeaderItems ParseHeaderFile(std::string_view text);

// The field of the first feature of older GDAL exports.
inline constexpr const char* kOldHeaderField = "linebase";

// The items of a feature that is plainly the first feature of an older
// export: line 0, no geometry, and the text of its field linebase exactly
// "VARIANT HEX X1 Y1 X2 Y2 X3 Y3 X4 Y4" (16 hex digits for a drawing base,
// 32 for a map base). Any other feature is none: a source's own field of
// that name is one of its fields.
std::optional<HeaderItems> OldHeaderFeature(std::optional<double> line, bool has_geometry,
                                            const std::optional<std::string>& text);

// A line without points as kLinesWithoutPointsItem lists it.
struct LineWithoutPoints {
  std::int64_t line = 0;
  float code = 0, aux1 = 0, aux2 = 0;
};
std::string LinesWithoutPointsText(const std::vector<LineWithoutPoints>& lines);
// Empty when the text does not read as such a list.
std::optional<std::vector<LineWithoutPoints>> ParseLinesWithoutPoints(std::string_view text);

}  // namespace linebase
