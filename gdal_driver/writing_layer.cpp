/*
 * Takes features from GDAL and turns them into the lines and headers of a new base.
 * CreateWritingLayer checks the layer options and makes a BaseWritingLayer for the coordinate
 * type. Features then go through lines_ into builder_, and metadata items into the builder's
 * headers, both by way of Attempt. The calls are expected in the order fields, features, Finish.
 * One failure sets failed_, after which features and header items are refused and Finish does
 * nothing, so an incomplete base does not replace an old one.
 */
#include "gdal_driver/writing_layer.h"

#include <exception>
#include <optional>

#include "linebase/bases/base_builder.h"
#include "linebase/bases/header_items.h"
#include "linebase/formats/gdal_features.h"
#include "platform/number_text.h"

namespace line_base_driver {
namespace {

// The driver's own options in the messages of linebase import's rules.
linebase::TakingWords DriverWords() {
  linebase::TakingWords words;
  words.other_variant = "write it with -dsco VARIANT=";
  words.code_field = "name its code field with -lco CODE_FIELD=NAME, or give -lco CODE=N";
  words.code_property = words.code_field;
  return words;
}

template <typename T>
class BaseWritingLayer final : public WritingLayer {
 public:
  // The true given to the builder allows a base of that name to exist already. An exception from
  // the builder leaves the constructor and is reported by CreateWritingLayer.
  BaseWritingLayer(platform::FileSystem& files, const std::string& base_name, const char* layer_name,
                   const OGRSpatialReference* crs, OGRwkbGeometryType type, linebase::ImportOptions options)
      : options_(std::move(options)),
        name_(layer_name),
        builder_(files, base_name, true),
        lines_(name_, options_, DriverWords(), builder_, report_),
        definition_(new OGRFeatureDefn(layer_name)) {
    definition_->Reference();
    definition_->SetGeomType(type);
    if (crs != nullptr) {
      // The caller keeps its reference system, so the layer works with a copy of its own, released
      // in the destructor.
      crs_ = crs->Clone();
      definition_->GetGeomFieldDefn(0)->SetSpatialRef(crs_);
    }
    SetDescription(layer_name);
  }
  ~BaseWritingLayer() override {
    definition_->Release();
    if (crs_ != nullptr) crs_->Release();
  }
  BaseWritingLayer(const BaseWritingLayer&) = delete;
  BaseWritingLayer& operator=(const BaseWritingLayer&) = delete;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  // The layer is for writing: a client that tries to read it finds no features.
  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }

  int TestCapability(const char* capability) override {
    const std::string_view asked = capability;
    return asked == OLCSequentialWrite || asked == OLCCreateField || asked == OLCStringsAsUTF8 ? TRUE : FALSE;
  }

  // AddFieldDefn copies the field, so the caller keeps its own. The definition goes to lines_
  // once, with the first feature, so the fields should be created before that.
  OGRErr CreateField(OGRFieldDefn* field, int) override {
    definition_->AddFieldDefn(field);
    return OGRERR_NONE;
  }

  // The base's own fields, as a layer of this driver or a GeoPackage
  // exported by linebase carries them (ogr2ogr copies them over).
  CPLErr SetMetadata(char** items, const char* domain) override {
    // Only the default domain, named by null or an empty string, can hold the base's fields; items
    // of other domains are just stored.
    if (domain == nullptr || *domain == '\0') {
      linebase::HeaderItems taken;
      for (char** item = items; item != nullptr && *item != nullptr; ++item) {
        char* name = nullptr;
        // CPLParseNameValue allocates the name, which is freed below, while the value points into
        // the item itself. An entry without a separator gives null and is skipped.
        const char* value = CPLParseNameValue(*item, &name);
        if (name != nullptr && value != nullptr) taken.emplace_back(name, value);
        CPLFree(name);
      }
      // Taken before the layer stores them, so items refused here do not appear in its metadata
      // either.
      if (!TakeItems(taken)) return CE_Failure;
    }
    return OGRLayer::SetMetadata(items, domain);
  }
  CPLErr SetMetadataItem(const char* name, const char* value, const char* domain) override {
    // A null value, which removes an item, goes straight to the base class and does not touch the
    // headers.
    if ((domain == nullptr || *domain == '\0') && name != nullptr && value != nullptr &&
        !TakeItems({{name, value}})) {
      return CE_Failure;
    }
    return OGRLayer::SetMetadataItem(name, value, domain);
  }

  void Finish() override {
    if (failed_) return;
    Attempt([&] {
      // Comes before the warnings: if it throws, Attempt reports the failure and the warnings are
      // skipped, as they describe a base that was written.
      builder_.Finish();
      if (builder_.Reordered()) {
        CPLError(CE_Warning, CPLE_AppDefined,
                 "the features came out of the order of their field line; the lines of the base are in that "
                 "order");
      }
      const linebase::HeaderGiven& given = builder_.Given();
      // Names just what is absent: with a header block given but no control points, the text is
      // "no control points". It is a warning because a layer from another format normally has
      // neither.
      if (!given.header_block || !given.control_points) {
        const std::string missing = !given.header_block && !given.control_points
                                        ? "no header block and no control points"
                                    : given.header_block ? "no control points"
                                                         : "no header block";
        CPLError(
            CE_Warning, CPLE_AppDefined,
            "layer %s carries %s of a line data base (the metadata items %s, %s): they are zero in the base",
            name_.c_str(), missing.c_str(), linebase::kHeaderBlockItem, linebase::kControlPointsItem);
      }
      if (report_.extra_dimensions > 0) {
        CPLError(CE_Warning, CPLE_AppDefined,
                 "%lld position(s) had more than two coordinates; only the first two (x, y) were taken",
                 static_cast<long long>(report_.extra_dimensions));
      }
    });
  }

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override {
    if (failed_) return OGRERR_FAILURE;
    const bool taken = Attempt([&] {
      // Waits for the first feature because CreateField calls come after the constructor; by now
      // the definition is filled.
      if (!fields_set_) {
        lines_.SetLayer(*definition_, name_, crs_);
        fields_set_ = true;
      }
      ++features_;
      // Read before Take adds lines. With 10 lines written the feature gets FID 11, and if it adds
      // three, the next one gets 14.
      const std::int64_t first_line = builder_.LinesWritten() + 1;
      // The count was raised just before, so messages number the features from 1. An exception
      // here skips SetFID, and the feature keeps the FID it had.
      lines_.Take(*feature, "feature " + std::to_string(features_) + " of layer " + name_);
      feature->SetFID(first_line);
    });
    return taken ? OGRERR_NONE : OGRERR_FAILURE;
  }

 private:
  bool TakeItems(const linebase::HeaderItems& items) {
    if (failed_) return false;
    return Attempt([&] {
      // The values go straight into the builder's headers, and NoteGiven records which parts came,
      // for the warning in Finish. Items may come in several calls.
      builder_.NoteGiven(linebase::TakeHeaderItems(items, "layer " + name_, DriverWords().other_variant,
                                                   builder_.Headers()));
    });
  }

  // Runs step; a failure is reported, and the base will not be written.
  template <typename Step>
  bool Attempt(Step&& step) {
    try {
      step();
      return true;
    } catch (const std::exception& failure) {
      CPLError(CE_Failure, CPLE_AppDefined, "%s", failure.what());
      // Not reset anywhere: a single bad feature or header item gives up the whole base, even if
      // the caller goes on sending features.
      failed_ = true;
      return false;
    }
  }

  // Members are built in the order declared here, not in that of the initializer list. lines_ is
  // constructed from options_, name_, report_ and builder_, so it must stay below them.
  linebase::ImportOptions options_;
  std::string name_;
  linebase::ImportReport report_;
  linebase::BaseBuilder<T> builder_;
  linebase::GdalFeatureLines<T> lines_;
  OGRFeatureDefn* definition_;
  // Counted: a feature read may outlive the layer, its geometry holding it.
  OGRSpatialReference* crs_ = nullptr;
  bool fields_set_ = false;
  bool failed_ = false;
  std::int64_t features_ = 0;
};

}  // namespace

std::unique_ptr<WritingLayer> CreateWritingLayer(platform::FileSystem& files, const std::string& base_name,
                                                 linebase::Variant variant, const char* layer_name,
                                                 const OGRSpatialReference* crs, OGRwkbGeometryType type,
                                                 char** options) {
  linebase::ImportOptions import;
  import.variant = variant;
  // Covers the options and the making of the layer alike, so a bad option and a base that cannot
  // be created both end in a reported error and null.
  try {
    if (const char* field = CSLFetchNameValue(options, "CODE_FIELD")) {
      if (*field == '\0') throw linebase::Failure("CODE_FIELD needs a field name");
      import.code_field = field;
    }
    if (const char* code = CSLFetchNameValue(options, "CODE")) {
      const std::optional<float> number = platform::ParseNumberText<float>(code);
      // A number can be a valid float and still be too large for an MBF single, which ends below
      // 2^127, about 1.7e38: 2e38 parses but is refused here, before the layer is made.
      if (!number || !linebase::StorableAsMbf(*number)) {
        throw linebase::Failure(std::string("CODE needs a number, not \"") + code + "\"");
      }
      import.code = *number;
    }
    return linebase::WithCoordinateType(variant, [&]<typename T>() -> std::unique_ptr<WritingLayer> {
      // The constructor takes the options by value, so the layer has its own copy after this
      // function returns.
      return std::make_unique<BaseWritingLayer<T>>(files, base_name, layer_name, crs, type, import);
    });
  } catch (const std::exception& failure) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s", failure.what());
    return nullptr;
  }
}

}  // namespace line_base_driver
