#pragma once

// The rules of linebase import for the features of a GDAL layer, for import
// and for GDAL's LineBase driver when it writes a base: the code and the
// auxiliary values by field name, the geometries as the GeoJSON import takes
// them (a line a part; a piece code's parts one line of closed rings), a map
// base's positions transformed to WGS 84 from the layer's coordinate
// system, the field line as the order of the lines, and the first feature of
// an older export taken as the base's own fields.

#include <ogrsf_frmts.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linebase/bases/base_builder.h"
#include "linebase/formats/gdal_support.h"
#include "linebase/formats/import.h"

namespace linebase {

// The number of a feature's field line, none when it has no such field, or
// none that holds a number.
std::optional<double> LineField(const OGRFeature& feature);

// How the messages tell what to give for what a source lacks: in linebase's
// options, or in those of the driver.
struct TakingWords {
  std::string other_variant = "import it with --";  // then "map" or "drawing"
  std::string code_field = "name its code field with --code-field, or give --code N";
  std::string code_property = "name its code property with --code-field, or give --code N";
};

template <typename T>
class GdalFeatureLines {
 public:
  GdalFeatureLines(const std::string& source, const ImportOptions& options, TakingWords words,
                   BaseBuilder<T>& builder, ImportReport& report);
  ~GdalFeatureLines();
  GdalFeatureLines(const GdalFeatureLines&) = delete;
  GdalFeatureLines& operator=(const GdalFeatureLines&) = delete;

  // The fields of the features to come and the coordinate system of their
  // geometries (none: taken as they are). Without a code field, and without
  // a code given for lines that have none, it is an error.
  void SetLayer(const OGRFeatureDefn& fields, const std::string& layer_name, const OGRSpatialReference* crs);

  // One feature; where names it in messages ("feature 3 of in.gpkg").
  void Take(OGRFeature& feature, const std::string& where);

 private:
  PropertyValue Field(const OGRFeature& feature, int index) const;
  void SetUpTransformation();
  void WriteFeature(OGRFeature& feature, const std::string& where);
  template <typename PartName>
  void AppendRings(const OGRPolygon& polygon, const PartName& part);
  void AppendCurve(const OGRSimpleCurve& curve, const std::string& where);
  T Narrow(double value, const std::string& where) const;

  const std::string& source_;
  const ImportOptions& options_;
  TakingWords words_;
  BaseBuilder<T>& builder_;
  ImportReport& report_;
  int code_ = -1, aux1_ = -1, aux2_ = -1, old_header_ = -1;
  std::unique_ptr<OGRSpatialReference> crs_;
  bool transformation_set_up_ = false;
  std::unique_ptr<OGRCoordinateTransformation> transformation_;
  bool extra_ = false;  // the feature's positions have a height or measure
  std::vector<T> x_, y_;
  std::vector<std::size_t> part_ends_;  // of the parts in x_, y_
};

}  // namespace linebase
