// linebase import of any vector source GDAL reads: one layer, feature by
// feature, by the rules of GdalFeatureLines, and the base's own fields from
// the layer's metadata or the file export writes beside a format that keeps
// none.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>

#include "linebase/bases/header_items.h"
#include "linebase/formats/gdal_features.h"
#include "linebase/formats/gdal_support.h"
#include "linebase/formats/import.h"

namespace linebase {
namespace {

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
  GdalReader(platform::FileSystem& files, const std::string& name, const ImportOptions& options,
             BaseBuilder<T>& builder, ImportReport& report)
      : files_(files),
        name_(name),
        options_(options),
        builder_(builder),
        lines_(name, options, TakingWords{}, builder, report) {}

  void Read(GDALDataset& dataset) {
    OGRLayer& layer = ChooseLayer(dataset);
    lines_.SetLayer(*layer.GetLayerDefn(), layer.GetName(), layer.GetSpatialRef());
    TakeBaseFields(layer);
    std::int64_t number = 0;
    for (auto& feature : layer) {
      ++number;
      const std::optional<double> line = LineField(*feature);
      while (line && next_without_points_ < without_points_.size() &&
             static_cast<double>(without_points_[next_without_points_].line) < *line) {
        AddLineWithoutPoints();
      }
      lines_.Take(*feature, "feature " + std::to_string(number) + " of " + name_);
    }
    while (next_without_points_ < without_points_.size()) AddLineWithoutPoints();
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

  // The layer's metadata, else the file beside the source.
  void TakeBaseFields(OGRLayer& layer) {
    HeaderItems items;
    std::string source = name_;
    for (const char* item : {kVariantItem, kHeaderBlockItem, kControlPointsItem}) {
      if (const char* value = layer.GetMetadataItem(item)) items.emplace_back(item, value);
    }
    if (items.empty()) {
      source = HeaderFileName(name_);
      if (const std::optional<std::string> text = files_.ReadTextFile(source)) items = ParseHeaderFile(*text);
    }
    builder_.NoteGiven(TakeHeaderItems(items, source, TakingWords{}.other_variant, builder_.Headers()));
    if (const std::optional<std::string> lines = ItemValue(items, kLinesWithoutPointsItem)) {
      const auto parsed = ParseLinesWithoutPoints(*lines);
      if (!parsed) {
        throw Failure(source + ": " + kLinesWithoutPointsItem + " is not a list of \"LINE CODE AUX1 AUX2\"");
      }
      without_points_ = *parsed;
    }
  }

  // A line the file beside the source lists, in its place among the
  // features by its number.
  void AddLineWithoutPoints() {
    const LineWithoutPoints& line = without_points_[next_without_points_++];
    builder_.SetLineKey(static_cast<double>(line.line));
    builder_.AddLineXY(nullptr, nullptr, 0, line.code, line.aux1, line.aux2,
                       "line " + std::to_string(line.line) + " of " + HeaderFileName(name_));
  }

  platform::FileSystem& files_;
  const std::string& name_;
  const ImportOptions& options_;
  BaseBuilder<T>& builder_;
  GdalMessages messages_;
  GdalFeatureLines<T> lines_;
  std::vector<LineWithoutPoints> without_points_;
  std::size_t next_without_points_ = 0;
};

}  // namespace

template <typename T>
void ReadWithGdal(platform::FileSystem& files, const std::string& name, const ImportOptions& options,
                  BaseBuilder<T>& builder, ImportReport& report) {
  RegisterGdal();
  GdalMessages messages;
  GDALDatasetUniquePtr dataset(GDALDataset::Open(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!dataset) {
    throw Failure("cannot read " + name + ": " + messages.LastError() +
                  " (GeoJSON and CSV are read by linebase itself: name it .geojson, .json or .csv)");
  }
  GdalReader<T>(files, name, options, builder, report).Read(*dataset);
}

template void ReadWithGdal<float>(platform::FileSystem&, const std::string&, const ImportOptions&,
                                  BaseBuilder<float>&, ImportReport&);
template void ReadWithGdal<double>(platform::FileSystem&, const std::string&, const ImportOptions&,
                                   BaseBuilder<double>&, ImportReport&);

}  // namespace linebase
