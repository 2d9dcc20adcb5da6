// linebase import of any vector source GDAL reads: one layer, feature by
// feature, with the rules of the GeoJSON import (the code and auxiliary
// values by field name, a line a part), and the base's own fields from the
// first feature of a GDAL export.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "linebase/formats/gdal_support.h"
#include "linebase/formats/import.h"
#include "platform/number_text.h"
#include "platform/posix_files.h"

namespace linebase {
namespace {

// An identifier in SQLite's double quotes.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Why a local file GDAL could not open cannot be opened at all ("Path not
// found", "Permission denied"), or empty when it can.
std::string ReasonNotOpened(const std::string& name) {
  if (name.rfind("/vsi", 0) == 0 || name.find(':') != std::string::npos) return "";
  VSIStatBufL status;
  if (VSIStatL(name.c_str(), &status) != 0) return platform::SystemReason(errno);
  if (!VSI_ISREG(status.st_mode)) return "";
  VSILFILE* file = VSIFOpenL(name.c_str(), "rb");
  if (file == nullptr) return platform::SystemReason(errno);
  VSIFCloseL(file);
  return "";
}

std::string LayerNames(GDALDataset& dataset) {
  std::string names;
  for (int i = 0; i < dataset.GetLayerCount(); ++i) {
    names += (i == 0 ? "" : ", ") + std::string(dataset.GetLayer(i)->GetName());
  }
  return names;
}

template <typename T>
class GdalReader {
 public:
  GdalReader(const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder,
             ImportReport& report)
      : name_(name), options_(options), builder_(builder), report_(report) {}

  void Read(GDALDataset& dataset) {
    OGRLayer& layer = ChooseLayer(dataset);
    const OGRFeatureDefn& fields = *layer.GetLayerDefn();
    code_ = fields.GetFieldIndex(options_.code_field.c_str());
    aux1_ = fields.GetFieldIndex("aux1");
    aux2_ = fields.GetFieldIndex("aux2");
    base_fields_ = fields.GetFieldIndex(kBaseField);
    if (code_ < 0 && !options_.code) {
      throw Failure(name_ + ": layer " + layer.GetName() + " has no field \"" + options_.code_field +
                    "\" (name its code field with --code-field, or give --code N)");
    }
    layer_ = &layer;
    RefuseTextInNumberFields(dataset, layer);
    std::int64_t number = 0;
    for (auto& feature : layer) {
      ++number;
      const std::string where = "feature " + std::to_string(number) + " of " + name_;
      if (base_fields_ >= 0 && feature->IsFieldSetAndNotNull(base_fields_)) {
        BaseFields(feature->GetFieldAsString(base_fields_), where);
        continue;
      }
      WriteFeature(*feature, where);
    }
    if (messages_.ErrorSeen()) throw Failure("cannot read " + name_ + ": " + messages_.LastError());
  }

 private:
  OGRLayer& ChooseLayer(GDALDataset& dataset) const {
    if (options_.layer) {
      OGRLayer* layer = dataset.GetLayerByName(options_.layer->c_str());
      if (layer == nullptr) {
        throw Failure(name_ + " has no layer " + *options_.layer + " (its layers: " + LayerNames(dataset) +
                      ")");
      }
      return *layer;
    }
    if (dataset.GetLayerCount() == 0) throw Failure(name_ + " holds no layer of features");
    if (dataset.GetLayerCount() > 1) {
      throw Failure(name_ + " has " + std::to_string(dataset.GetLayerCount()) + " layers (" +
                    LayerNames(dataset) + "): name one with --layer");
    }
    return *dataset.GetLayer(0);
  }

  // SQLite (of a GeoPackage) keeps a text as it was given in a numeric
  // column, and GDAL reads it as 0: a feature whose code or auxiliary value
  // is a text that holds no number is refused, as one of a text field is.
  void RefuseTextInNumberFields(GDALDataset& dataset, OGRLayer& layer) const {
    const std::string driver = dataset.GetDriverName();
    if (driver != "GPKG" && driver != "SQLite") return;
    const OGRFeatureDefn& fields = *layer.GetLayerDefn();
    const std::string fid = Quoted(*layer.GetFIDColumn() != '\0' ? layer.GetFIDColumn() : "rowid");
    const std::string table = Quoted(layer.GetName());
    const auto rows = [&](const std::string& query, const auto& each) {
      OGRLayer* result = dataset.ExecuteSQL(query.c_str(), nullptr, nullptr);
      if (result == nullptr) return;
      try {
        for (auto& row : *result) each(*row);
      } catch (...) {
        dataset.ReleaseResultSet(result);
        throw;
      }
      dataset.ReleaseResultSet(result);
    };
    for (const int index : {code_, aux1_, aux2_}) {
      if (index < 0) continue;
      const OGRFieldType type = fields.GetFieldDefn(index)->GetType();
      if (type != OFTInteger && type != OFTInteger64 && type != OFTReal) continue;
      const std::string field = fields.GetFieldDefn(index)->GetNameRef();
      const std::string column = Quoted(field);
      // (The feature id as an expression, which GDAL does not take for the
      // result's own.)
      rows("SELECT CAST(" + column + " AS TEXT), " + fid + " + 0 FROM " + table + " WHERE typeof(" + column +
               ") IN ('text', 'blob') ORDER BY " + fid,
           [&](OGRFeature& row) {
             PropertyValue value;
             value.kind = PropertyValue::Kind::kText;
             value.text = row.GetFieldAsString(0);
             bool too_large = false;
             if (platform::ParseNumberText<float>(value.text, &too_large) || too_large) return;
             // The feature's number as the reading counts them, in the order of the table.
             std::string where = name_;
             rows("SELECT count(*) FROM " + table + " WHERE " + fid +
                      " <= " + std::to_string(row.GetFieldAsInteger64(1)),
                  [&](OGRFeature& count) {
                    where = "feature " + std::to_string(count.GetFieldAsInteger64(0)) + " of " + name_;
                  });
             PropertyNumber(value, field, where, std::nullopt);
           });
    }
  }

  // A map base holds longitude, latitude on WGS 84: a source on another
  // coordinate system is transformed to it. Set up with the first geometry,
  // after the base's own fields have told the variant.
  void SetUpTransformation() {
    if (transformation_set_up_) return;
    transformation_set_up_ = true;
    const OGRSpatialReference* source = layer_->GetSpatialRef();
    if (VariantOf<T>() != Variant::kMap || source == nullptr) return;
    const OGRSpatialReference wgs84 = MapBaseCrs();
    if (source->IsSame(&wgs84)) return;
    OGRSpatialReference from(*source);
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    transformation_.reset(OGRCreateCoordinateTransformation(&from, &wgs84));
    if (!transformation_) {
      throw Failure(
          name_ + ": its coordinate system (" + std::string(source->GetName()) +
          ") cannot be transformed to WGS 84 longitude, latitude for a map base: " + messages_.LastError());
    }
  }

  PropertyValue Field(const OGRFeature& feature, int index) const {
    PropertyValue value;
    if (index < 0) return value;
    using Kind = PropertyValue::Kind;
    if (!feature.IsFieldSetAndNotNull(index)) {
      value.kind = Kind::kNull;
      return value;
    }
    switch (feature.GetFieldDefnRef(index)->GetType()) {
      case OFTInteger:
      case OFTInteger64:
      case OFTReal:
        value.kind = Kind::kNumber;
        value.text = Shortest(feature.GetFieldAsDouble(index));
        break;
      case OFTString:
        value.kind = Kind::kText;
        value.text = feature.GetFieldAsString(index);
        break;
      default:
        value.kind = Kind::kOther;
    }
    return value;
  }

  // "VARIANT HEX X1 Y1 X2 Y2 X3 Y3 X4 Y4", as export writes it.
  void BaseFields(const std::string& text, const std::string& where) {
    std::istringstream words(text);
    std::string variant, hex;
    words >> variant >> hex;
    if ((variant == "map" || variant == "drawing") && variant != VariantName(options_.variant)) {
      throw Failure(name_ + " was exported from a " + variant + " base: import it with --" + variant);
    }
    auto& block = builder_.Headers().PointHeaderBlock;
    const std::optional<std::vector<std::uint8_t>> bytes = ParseHex(hex);
    std::vector<T> numbers;
    for (std::string word; words >> word;) {
      const std::optional<T> number = platform::ParseNumberText<T>(word);
      if (!number) break;
      numbers.push_back(*number);
    }
    if (!bytes || bytes->size() != block.size() || numbers.size() != 8 || !words.eof()) {
      throw Failure(where + ": its field " + kBaseField + " is not \"" +
                    std::string(VariantName(options_.variant)) + " HEX X1 Y1 X2 Y2 X3 Y3 X4 Y4\" with " +
                    std::to_string(2 * block.size()) + " hex digits");
    }
    std::copy(bytes->begin(), bytes->end(), block.begin());
    for (std::size_t i = 0; i < 4; ++i) {
      builder_.Headers().ControlPoints[i] = core::XYToStored<T>(numbers[2 * i], numbers[2 * i + 1]);
    }
  }

  void WriteFeature(OGRFeature& feature, const std::string& where) {
    const float code = PropertyNumber(Field(feature, code_), options_.code_field, where, options_.code);
    const float aux1 = PropertyNumber(Field(feature, aux1_), "aux1", where, 0.0f);
    const float aux2 = PropertyNumber(Field(feature, aux2_), "aux2", where, 0.0f);
    OGRGeometry* geometry = feature.GetGeometryRef();
    if (geometry == nullptr || geometry->IsEmpty() || StandsForNoPoints(*geometry)) {
      return builder_.AddLineXY(nullptr, nullptr, 0, code, aux1, aux2, where);
    }
    SetUpTransformation();
    if (transformation_ && geometry->transform(transformation_.get()) != OGRERR_NONE) {
      throw Failure(where + ": its positions cannot be transformed to WGS 84: " + messages_.LastError());
    }
    if (geometry->Is3D() || geometry->IsMeasured()) extra_ = true;
    const auto part = [&](std::size_t k) { return where + ", part " + std::to_string(k + 1); };
    x_.clear();
    y_.clear();
    part_ends_.clear();
    switch (wkbFlatten(geometry->getGeometryType())) {
      case wkbPoint: {
        const OGRPoint& point = *geometry->toPoint();
        x_.assign(1, Narrow(point.getX(), where));
        y_.assign(1, Narrow(point.getY(), where));
        if (extra_) ++report_.extra_dimensions;
        builder_.AddLineXY(x_.data(), y_.data(), 1, code, aux1, aux2, where);
        break;
      }
      case wkbLineString:
        AppendCurve(*geometry->toLineString(), where);
        builder_.AddLineXY(x_.data(), y_.data(), x_.size(), code, aux1, aux2, where);
        break;
      case wkbMultiLineString:
        for (const OGRLineString* curve : *geometry->toMultiLineString())
          AppendCurve(*curve, part(part_ends_.size()));
        builder_.AddPartsXY(x_.data(), y_.data(), part_ends_, code, aux1, aux2, where);
        break;
      case wkbPolygon:
        AppendRings(*geometry->toPolygon(), part);
        builder_.AddPartsXY(x_.data(), y_.data(), part_ends_, code, aux1, aux2, where);
        break;
      case wkbMultiPolygon:
        for (const OGRPolygon* polygon : *geometry->toMultiPolygon()) AppendRings(*polygon, part);
        builder_.AddPartsXY(x_.data(), y_.data(), part_ends_, code, aux1, aux2, where);
        break;
      case wkbMultiPoint:
        RefuseGeometry(where, "MultiPoint");
      case wkbGeometryCollection:
        RefuseGeometry(where, "GeometryCollection");
      default:
        RefuseGeometry(where, geometry->getGeometryName());
    }
    extra_ = false;
  }

  // Each ring a part (the outer ring, then the holes).
  template <typename PartName>
  void AppendRings(const OGRPolygon& polygon, const PartName& part) {
    for (const OGRLinearRing* ring : polygon) AppendCurve(*ring, part(part_ends_.size()));
  }

  // The positions of a curve after those already in x_, y_, as a part.
  void AppendCurve(const OGRSimpleCurve& curve, const std::string& where) {
    const int count = curve.getNumPoints();
    for (int k = 0; k < count; ++k) {
      x_.push_back(Narrow(curve.getX(k), where));
      y_.push_back(Narrow(curve.getY(k), where));
    }
    if (extra_) report_.extra_dimensions += count;
    part_ends_.push_back(x_.size());
  }

  // One position NaN, NaN: how an export to a format without features
  // without geometry gives a line without points.
  static bool StandsForNoPoints(const OGRGeometry& geometry) {
    if (wkbFlatten(geometry.getGeometryType()) != wkbLineString) return false;
    const OGRLineString& line = *geometry.toLineString();
    return line.getNumPoints() == 1 && std::isnan(line.getX(0)) && std::isnan(line.getY(0));
  }

  // A coordinate in the type of the base; beyond its range it is an error.
  T Narrow(double value, const std::string& where) const {
    const T narrow = static_cast<T>(value);
    if (std::isinf(narrow) && !std::isinf(value)) {
      throw Failure(where + ": coordinate " + Shortest(value) + " is too large for a line data base");
    }
    return narrow;
  }

  const std::string& name_;
  const ImportOptions& options_;
  BaseBuilder<T>& builder_;
  ImportReport& report_;
  GdalMessages messages_;
  int code_ = -1, aux1_ = -1, aux2_ = -1, base_fields_ = -1;
  OGRLayer* layer_ = nullptr;
  bool transformation_set_up_ = false;
  std::unique_ptr<OGRCoordinateTransformation> transformation_;
  bool extra_ = false;  // the feature's positions have a height or measure
  std::vector<T> x_, y_;
  std::vector<std::size_t> part_ends_;  // of the parts in x_, y_
};

}  // namespace

template <typename T>
void ReadWithGdal(const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder,
                  ImportReport& report) {
  RegisterGdal();
  // An import reaches the network only when the name it is given is a
  // network address.
  std::optional<NetworkClosed> closed;
  if (!IsNetworkName(name)) closed.emplace();
  const auto refuse_network = [&] {
    if (!closed || NetworkClosed::Refused().empty()) return;
    throw Failure(
        "cannot read " + name + ": it leads to " + NetworkClosed::Refused() +
        " on the network, which an import reaches only when the name it is given is a network address");
  };
  GdalMessages messages;
  GDALDatasetUniquePtr dataset(
      GDALDataset::Open(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR));
  if (!dataset) {
    refuse_network();
    if (const std::string reason = ReasonNotOpened(name); !reason.empty()) {
      throw Failure("cannot open " + name + ": " + reason);
    }
    throw Failure("cannot read " + name + ": " + messages.LastError() +
                  " (GeoJSON and CSV are read by linebase itself: name it .geojson, .json or .csv)");
  }
  const CPLStringList source_files(dataset->GetFileList());
  // A source it names that cannot be opened (a VRT's) is told while the
  // files are listed, not when its layer is read.
  if (messages.ErrorSeen()) {
    refuse_network();
    throw Failure("cannot read " + name + ": " + messages.LastError());
  }
  for (int i = 0; i < source_files.size(); ++i) builder.RefuseWritingOver(source_files[i], name);
  try {
    GdalReader<T>(name, options, builder, report).Read(*dataset);
  } catch (const Failure&) {
    refuse_network();
    throw;
  }
  refuse_network();
}

template void ReadWithGdal<float>(const std::string&, const ImportOptions&, BaseBuilder<float>&,
                                  ImportReport&);
template void ReadWithGdal<double>(const std::string&, const ImportOptions&, BaseBuilder<double>&,
                                   ImportReport&);

}  // namespace linebase
