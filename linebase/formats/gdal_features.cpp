/*
 * Turns the features of an OGR layer into lines of a BaseBuilder. SetLayer looks up the field
 * indexes and copies the coordinate system, so it has to run before Take gets features of that
 * layer. Take either consumes a feature as the base's own fields, or sets the line key and passes
 * it to WriteFeature, which reads the numbers, transforms the geometry and gathers its positions
 * for the builder. WriteFeature and its helpers share x_, y_, part_ends_ and extra_, which
 * describe one feature at a time.
 */
#include "linebase/formats/gdal_features.h"

#include <cmath>

#include "linebase/bases/header_items.h"
#include "platform/number_text.h"

namespace linebase {
namespace {

// One position NaN, NaN: how older exports to FlatGeobuf, which keeps no
// feature without a geometry, gave a line without points.
bool StandsForNoPoints(const OGRGeometry& geometry) {
  // wkbFlatten drops the Z and M flags of the type, so a line with heights or measures is
  // recognised as well.
  if (wkbFlatten(geometry.getGeometryType()) != wkbLineString) return false;
  const OGRLineString& line = *geometry.toLineString();
  return line.getNumPoints() == 1 && std::isnan(line.getX(0)) && std::isnan(line.getY(0));
}

bool HasNoPoints(const OGRGeometry* geometry) {
  // The null test has to come first, as the other two dereference the geometry.
  return geometry == nullptr || geometry->IsEmpty() || StandsForNoPoints(*geometry);
}

}  // namespace

std::optional<double> LineField(const OGRFeature& feature) {
  const int index = feature.GetFieldIndex("line");
  // The index is negative when the layer has no such field, and must not reach the calls below.
  if (index < 0 || !feature.IsFieldSetAndNotNull(index)) return std::nullopt;
  switch (feature.GetFieldDefnRef(index)->GetType()) {
    case OFTInteger:
    case OFTInteger64:
    case OFTReal:
      return feature.GetFieldAsDouble(index);
    case OFTString:
      return platform::ParseNumberText<double>(feature.GetFieldAsString(index));
    default:
      return std::nullopt;
  }
}

template <typename T>
GdalFeatureLines<T>::GdalFeatureLines(const std::string& source, const ImportOptions& options,
                                      TakingWords words, BaseBuilder<T>& builder, ImportReport& report)
    : source_(source), options_(options), words_(std::move(words)), builder_(builder), report_(report) {}

template <typename T>
GdalFeatureLines<T>::~GdalFeatureLines() = default;

template <typename T>
void GdalFeatureLines<T>::SetLayer(const OGRFeatureDefn& fields, const std::string& layer_name,
                                   const OGRSpatialReference* crs) {
  // A field that is not found gets -1, which Field() answers with a PropertyValue left at its
  // defaults.
  code_ = fields.GetFieldIndex(options_.code_field.c_str());
  aux1_ = fields.GetFieldIndex("aux1");
  aux2_ = fields.GetFieldIndex("aux2");
  old_header_ = fields.GetFieldIndex(kOldHeaderField);
  if (code_ < 0 && !options_.code) {
    throw Failure(source_ + ": layer " + layer_name + " has no field \"" + options_.code_field + "\" (" +
                  words_.code_field + ")");
  }
  // A clone keeps crs_ valid independently of the object passed in.
  crs_.reset(crs != nullptr ? crs->Clone() : nullptr);
  // The next layer may have another coordinate system, so the transformation is dropped here and
  // decided anew at its first geometry with points.
  transformation_set_up_ = false;
  transformation_.reset();
}

template <typename T>
void GdalFeatureLines<T>::Take(OGRFeature& feature, const std::string& where) {
  const std::optional<double> line = LineField(feature);
  const bool no_points = HasNoPoints(feature.GetGeometryRef());
  // Only a set text field can hold the old header. When OldHeaderFeature returns nothing, the
  // feature goes on below as an ordinary line.
  if (old_header_ >= 0 && feature.GetFieldDefnRef(old_header_)->GetType() == OFTString &&
      feature.IsFieldSetAndNotNull(old_header_)) {
    if (const std::optional<HeaderItems> items =
            OldHeaderFeature(line, !no_points, std::string(feature.GetFieldAsString(old_header_)))) {
      builder_.NoteGiven(TakeHeaderItems(*items, source_, words_.other_variant, builder_.Headers()));
      return;
    }
  }
  // The key is set even when the feature has no line number, so the key of the feature before is
  // not left standing for this one.
  builder_.SetLineKey(line);
  WriteFeature(feature, where);
}

// A map base holds longitude, latitude on WGS 84: a source on another
// coordinate system is transformed to it. Set up with the first geometry,
// after the base's own fields have told the variant.
template <typename T>
void GdalFeatureLines<T>::SetUpTransformation() {
  if (transformation_set_up_) return;
  // Set before the early returns, so that the answer "no transformation needed" is also worked out
  // just once per layer.
  transformation_set_up_ = true;
  if (VariantOf<T>() != Variant::kMap || crs_ == nullptr) return;
  const OGRSpatialReference wgs84 = MapBaseCrs();
  if (crs_->IsSame(&wgs84)) return;
  OGRSpatialReference from(*crs_);
  // Without this GDAL may follow the axis order of the coordinate system's definition, latitude
  // first for many geographic ones, and x and y would be swapped.
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  GdalMessages messages;
  transformation_.reset(OGRCreateCoordinateTransformation(&from, &wgs84));
  if (!transformation_) {
    throw Failure(
        source_ + ": its coordinate system (" + std::string(crs_->GetName()) +
        ") cannot be transformed to WGS 84 longitude, latitude for a map base: " + messages.LastError());
  }
}

template <typename T>
PropertyValue GdalFeatureLines<T>::Field(const OGRFeature& feature, int index) const {
  PropertyValue value;
  if (index < 0) return value;
  using Kind = PropertyValue::Kind;
  // A field that exists but is unset or null is told apart from a missing one: kNull here, the
  // default kind above.
  if (!feature.IsFieldSetAndNotNull(index)) {
    value.kind = Kind::kNull;
    return value;
  }
  switch (feature.GetFieldDefnRef(index)->GetType()) {
    case OFTInteger:
    case OFTInteger64:
    case OFTReal:
      value.kind = Kind::kNumber;
      // A number is carried as text, in the same member as the content of a text field, so a
      // caller finds either in value.text.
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

template <typename T>
void GdalFeatureLines<T>::WriteFeature(OGRFeature& feature, const std::string& where) {
  // The numbers are read before the geometry is looked at, so a feature without points goes
  // through the same reading of its fields.
  const float code =
      PropertyNumber(Field(feature, code_), options_.code_field, where, options_.code, words_.code_property);
  const float aux1 = PropertyNumber(Field(feature, aux1_), "aux1", where, 0.0f);
  const float aux2 = PropertyNumber(Field(feature, aux2_), "aux2", where, 0.0f);
  OGRGeometry* geometry = feature.GetGeometryRef();
  if (HasNoPoints(geometry)) return builder_.AddLineXY(nullptr, nullptr, 0, code, aux1, aux2, where);
  SetUpTransformation();
  if (transformation_) {
    GdalMessages messages;
    // This changes the feature's own geometry in place, which is why Take and WriteFeature need a
    // feature that is not const.
    if (geometry->transform(transformation_.get()) != OGRERR_NONE) {
      throw Failure(where + ": its positions cannot be transformed to WGS 84: " + messages.LastError());
    }
  }
  // Has to be known before any positions are appended, because AppendCurve counts them in the
  // report by this flag.
  if (geometry->Is3D() || geometry->IsMeasured()) extra_ = true;
  const auto part = [&](std::size_t k) { return where + ", part " + std::to_string(k + 1); };
  x_.clear();
  y_.clear();
  part_ends_.clear();
  switch (wkbFlatten(geometry->getGeometryType())) {
    case wkbPoint: {
      const OGRPoint& point = *geometry->toPoint();
      // A point becomes a line of one position.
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
      // part_ends_.size() is the number of parts already finished, so it is the zero-based index
      // of the next one. Curves of 3 and 2 positions leave part_ends_ at 3, 5 and are named "part
      // 1" and "part 2" in messages.
      for (const OGRLineString* curve : *geometry->toMultiLineString())
        AppendCurve(*curve, part(part_ends_.size()));
      builder_.AddPartsXY(x_.data(), y_.data(), part_ends_, code, aux1, aux2, where);
      break;
    case wkbPolygon:
      AppendRings(*geometry->toPolygon(), part);
      builder_.AddPartsXY(x_.data(), y_.data(), part_ends_, code, aux1, aux2, where);
      break;
    case wkbMultiPolygon:
      // The rings of all the polygons form one flat list: a polygon with a hole followed by a
      // plain one gives parts 1, 2 and 3, and the builder is not told where a polygon begins.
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
template <typename T>
template <typename PartName>
void GdalFeatureLines<T>::AppendRings(const OGRPolygon& polygon, const PartName& part) {
  for (const OGRLinearRing* ring : polygon) AppendCurve(*ring, part(part_ends_.size()));
}

// The positions of a curve after those already in x_, y_, as a part.
template <typename T>
void GdalFeatureLines<T>::AppendCurve(const OGRSimpleCurve& curve, const std::string& where) {
  const int count = curve.getNumPoints();
  for (int k = 0; k < count; ++k) {
    x_.push_back(Narrow(curve.getX(k), where));
    y_.push_back(Narrow(curve.getY(k), where));
  }
  // Only x and y are stored; the report counts the positions whose height or measure was left out.
  if (extra_) report_.extra_dimensions += count;
  // The end is exclusive and counts from the start of x_, not of the curve. An empty curve still
  // adds one, equal to the end before it.
  part_ends_.push_back(x_.size());
}

// A coordinate in the type of the base; beyond its range it is an error.
template <typename T>
T GdalFeatureLines<T>::Narrow(double value, const std::string& where) const {
  const T narrow = static_cast<T>(value);
  // For float, 1e39 turns into infinity and is refused. A value that is infinite or NaN in the
  // source passes this test unchanged, and for double the cast changes nothing.
  if (std::isinf(narrow) && !std::isinf(value)) {
    throw Failure(where + ": coordinate " + Shortest(value) + " is too large for a line data base");
  }
  return narrow;
}

// The member definitions are in this source file, so other files can link only against the types
// instantiated here.
template class GdalFeatureLines<float>;
template class GdalFeatureLines<double>;

}  // namespace linebase
