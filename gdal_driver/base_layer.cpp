/*
 * Hands a line data base to GDAL feature by feature, reading lines on request instead of loading
 * the base. OpenBaseLayer fixes the coordinate type from the variant; after that, sequential and
 * random reads meet in Feature, which reads one numbered line into line_, fills the fields and
 * lets Geometry build the shape. GetNextFeature moves next_ along the line numbers and applies the
 * filters itself. The read buffers are members reused from line to line, so two calls on one layer
 * must not run at the same time.
 */
#include "gdal_driver/base_layer.h"

#include <exception>
#include <optional>

#include "core/line_kind.h"
#include "linebase/bases/bounding_box.h"
#include "linebase/bases/header_items.h"
#include "linebase/bases/line_parts.h"
#include "linebase/bases/summary.h"
#include "linebase/formats/gdal_support.h"

namespace line_base_driver {
namespace {

using linebase::Line;

template <typename T>
class BaseLayer final : public OGRLayer {
 public:
  BaseLayer(platform::FileSystem& files, const linebase::BaseLocation& location)
      : base_(files, location), definition_(new OGRFeatureDefn(linebase::ShortName(location).c_str())) {
    // A new OGRFeatureDefn starts with a count of zero. This reference is the layer's own, given
    // back in the destructor; features hold further ones, so the definition lasts until the last
    // of them is gone.
    definition_->Reference();
    SetDescription(definition_->GetName());
    // A base with piece lines gives LineStrings and MultiLineStrings.
    definition_->SetGeomType(linebase::HasPieceLines(base_) ? wkbUnknown : wkbLineString);
    // A drawing base leaves crs_ null, and its geometries then get a null reference system.
    if (linebase::VariantOf<T>() == linebase::Variant::kMap) {
      crs_ = new OGRSpatialReference(linebase::MapBaseCrs());
      definition_->GetGeomFieldDefn(0)->SetSpatialRef(crs_);
    }
    // The order here fixes the field indexes: Feature sets them by number, 0 for line up to 4 for
    // aux2. A field put in the middle means renumbering there.
    for (const auto& [name, type] :
         {std::pair{"line", OFTInteger}, std::pair{"code", OFTReal}, std::pair{"kind", OFTString},
          std::pair{"aux1", OFTReal}, std::pair{"aux2", OFTReal}}) {
      OGRFieldDefn field(name, type);
      definition_->AddFieldDefn(&field);
    }
    for (const auto& [name, value] : linebase::ItemsOfHeaders(base_.Headers())) {
      OGRLayer::SetMetadataItem(name.c_str(), value.c_str());
    }
  }
  ~BaseLayer() override {
    definition_->Release();
    if (crs_ != nullptr) crs_->Release();
  }
  BaseLayer(const BaseLayer&) = delete;
  BaseLayer& operator=(const BaseLayer&) = delete;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override { next_ = 1; }

  // A line that fails a filter is passed over and the loop goes on. A line that cannot be read
  // ends the call with null, as the end of the base does, but with an error reported. A line
  // without points has no geometry and so passes no spatial filter.
  OGRFeature* GetNextFeature() override {
    while (next_ <= base_.LinesToVisit()) {
      std::unique_ptr<OGRFeature> feature = Feature(next_++);
      if (!feature) return nullptr;
      if ((m_poFilterGeom == nullptr || FilterGeometry(feature->GetGeometryRef())) &&
          (m_poAttrQuery == nullptr || m_poAttrQuery->Evaluate(feature.get()))) {
        return feature.release();
      }
    }
    return nullptr;
  }

  // Ignores the filters and leaves next_ alone, so a random read does not disturb a sequential
  // one.
  OGRFeature* GetFeature(GIntBig fid) override {
    if (fid < 1 || fid > base_.LinesToVisit()) return nullptr;
    return Feature(fid).release();
  }

  // Indexes count from 0 and lines from 1: index 0 sets next_ to 1. With a filter, the index
  // counts matching features, which only the stepping of the base class can find.
  OGRErr SetNextByIndex(GIntBig index) override {
    if (Filtered()) return OGRLayer::SetNextByIndex(index);
    if (index < 0) return OGRERR_FAILURE;
    next_ = index + 1;
    return OGRERR_NONE;
  }

  GIntBig GetFeatureCount(int force) override {
    if (Filtered()) return OGRLayer::GetFeatureCount(force);
    return base_.LinesToVisit();
  }

  // The box of every point of the base, whatever the filters, found once.
  OGRErr GetExtent(OGREnvelope* extent, int) override {
    if (!box_) {
      box_.emplace();
      Line<T> line;
      for (std::int64_t i = 1; i <= base_.LinesToVisit(); ++i) {
        if (!Read(i, line)) return OGRERR_FAILURE;
        // Picks which stored array is x and which is y, since a map base stores latitude first;
        // the points themselves are not copied.
        const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
        for (std::int32_t k = 0; k < line.count; ++k) box_->Add(x[k], y[k]);
      }
    }
    // A base without a single point has no extent to give.
    if (box_->empty) return OGRERR_FAILURE;
    extent->MinX = static_cast<double>(box_->min_x);
    extent->MaxX = static_cast<double>(box_->max_x);
    extent->MinY = static_cast<double>(box_->min_y);
    extent->MaxY = static_cast<double>(box_->max_y);
    return OGRERR_NONE;
  }
  OGRErr GetExtent(int field, OGREnvelope* extent, int force) override {
    if (field != 0) return OGRERR_FAILURE;
    return GetExtent(extent, force);
  }

  int TestCapability(const char* capability) override {
    const std::string_view asked = capability;
    if (asked == OLCRandomRead || asked == OLCFastGetExtent || asked == OLCStringsAsUTF8 ||
        asked == OLCIgnoreFields) {
      return TRUE;
    }
    // Counting and seeking are mere arithmetic on line numbers until a filter is set; then
    // features must be read and tested.
    if (asked == OLCFastFeatureCount || asked == OLCFastSetNextByIndex) return Filtered() ? FALSE : TRUE;
    return FALSE;
  }

 private:
  bool Filtered() const { return m_poFilterGeom != nullptr || m_poAttrQuery != nullptr; }

  // Line number with its points; a failure of the files is reported.
  bool Read(std::int64_t number, Line<T>& line) {
    // GDAL calls in here expect return codes, so an exception must not leave. The "%s" keeps a
    // percent sign in a file name from being read as a format.
    try {
      base_.ReadLine(number, line);
      return true;
    } catch (const std::exception& failure) {
      CPLError(CE_Failure, CPLE_FileIO, "%s", failure.what());
      return false;
    }
  }

  std::unique_ptr<OGRFeature> Feature(std::int64_t number) {
    if (!Read(number, line_)) return nullptr;
    const core::LineIndexRecord& record = line_.record;
    auto feature = std::make_unique<OGRFeature>(definition_);
    feature->SetFID(number);
    feature->SetField(0, static_cast<GIntBig>(number));
    feature->SetField(1, static_cast<double>(record.LineCode));
    feature->SetField(2, std::string(linebase::KindName(core::KindOfCode(record.LineCode))).c_str());
    feature->SetField(3, static_cast<double>(record.Auxiliary1));
    feature->SetField(4, static_cast<double>(record.Auxiliary2));
    // SetGeometryDirectly takes ownership of what Geometry releases. When the caller ignores
    // geometry, the conversion is skipped.
    if (line_.count > 0 && !definition_->IsGeometryIgnored()) feature->SetGeometryDirectly(Geometry());
    return feature;
  }

  OGRGeometry* Geometry() {
    linebase::PartsOfLine(line_.record.LineCode, line_.first.data(), line_.second.data(), line_.count,
                          parts_);
    const auto [x, y] = core::StoredToXY<T, const T*>(line_.first.data(), line_.second.data());
    // LineGeometry takes doubles, so the coordinates are widened here whatever T is.
    x_.assign(x, x + line_.count);
    y_.assign(y, y + line_.count);
    std::unique_ptr<OGRGeometry> geometry = linebase::LineGeometry(parts_, x_.data(), y_.data(), line_.count);
    geometry->assignSpatialReference(crs_);
    return geometry.release();
  }

  linebase::InputBase<T> base_;
  OGRFeatureDefn* definition_;
  // Counted: a feature read may outlive the layer, its geometry holding it.
  OGRSpatialReference* crs_ = nullptr;
  // Number of the line the next sequential read tries, counted from 1; one past LinesToVisit()
  // means the end.
  std::int64_t next_ = 1;
  std::optional<linebase::BoundingBox<T>> box_;
  Line<T> line_;
  linebase::LineParts parts_;
  std::vector<double> x_, y_;
};

}  // namespace

std::unique_ptr<OGRLayer> OpenBaseLayer(platform::FileSystem& files, const linebase::BaseLocation& location,
                                        linebase::Variant variant) {
  // The variant is known only at run time, T at compile time: WithCoordinateType calls the lambda
  // with the type that fits the variant.
  return linebase::WithCoordinateType(variant, [&]<typename T>() -> std::unique_ptr<OGRLayer> {
    return std::make_unique<BaseLayer<T>>(files, location);
  });
}

}  // namespace line_base_driver
