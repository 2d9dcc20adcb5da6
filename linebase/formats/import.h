#pragma once

// The readers of linebase import: GeoJSON, CSV and the sources GDAL reads into
// a BaseBuilder.

#include <cstdint>
#include <istream>
#include <string>

#include "linebase/bases/base_builder.h"
#include "linebase/formats/options.h"

namespace linebase {

struct ImportReport {
  // Positions with a third (height) or further coordinate, which a base
  // cannot hold.
  std::int64_t extra_dimensions = 0;
};

template <typename T>
void ReadGeoJson(std::istream& in, const std::string& name, const ImportOptions& options,
                 BaseBuilder<T>& builder, ImportReport& report);

template <typename T>
void ReadCsv(std::istream& in, const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder,
             ImportReport& report);

// Any vector source GDAL reads, by name (a file, or what else GDAL opens):
// one layer (options.layer, or the only one). The base's own fields come
// from the layer's metadata, else from the file export writes beside it
// (NAME.linebase, read through files).
template <typename T>
void ReadWithGdal(platform::FileSystem& files, const std::string& name, const ImportOptions& options,
                  BaseBuilder<T>& builder, ImportReport& report);

// A property (field) of a feature as a reader finds it: a number or a text
// with its own characters.
struct PropertyValue {
  enum class Kind { kAbsent, kNull, kNumber, kText, kOther };  // kOther: an object, array, bool ...
  Kind kind = Kind::kAbsent;
  std::string text;
};

// The single a property gives: a number, or a text that holds one. An absent
// or null property takes the fallback; without one it is an error, whose
// message ends with the hint.
float PropertyNumber(const PropertyValue& value, const std::string& property, const std::string& where,
                     std::optional<float> fallback,
                     std::string_view hint = "name its code property with --code-field, or give --code N");

// A geometry of a type that makes no lines ("MultiPoint", "GeometryCollection",
// "CircularString" ...): the error that says so.
[[noreturn]] void RefuseGeometry(const std::string& where, const std::string& type);

// The header block and control points given by --header-block and
// --control-points, over those the input carried.
template <typename T>
void ApplyHeaderOptions(const ImportOptions& options, core::BaseHeaders<T>& headers);

}  // namespace linebase
