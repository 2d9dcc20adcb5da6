// linebase import of any vector source GDAL reads: one layer, feature by
// feature, by the rules of GdalFeatureLines, and the base's own fields from
// the layer's metadata or the file export writes beside a format that keeps
// none.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "linebase/bases/header_items.h"
#include "linebase/formats/gdal_features.h"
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
    RefuseTextInNumberFields(dataset, layer);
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
    for (const std::string& name : {options_.code_field, std::string("aux1"), std::string("aux2")}) {
      const int index = fields.GetFieldIndex(name.c_str());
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
             // The feature's number as the reading counts them, in the order
             // of the table.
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
    GdalReader<T>(files, name, options, builder, report).Read(*dataset);
  } catch (const Failure&) {
    refuse_network();
    throw;
  }
  refuse_network();
}

template void ReadWithGdal<float>(platform::FileSystem&, const std::string&, const ImportOptions&,
                                  BaseBuilder<float>&, ImportReport&);
template void ReadWithGdal<double>(platform::FileSystem&, const std::string&, const ImportOptions&,
                                   BaseBuilder<double>&, ImportReport&);

}  // namespace linebase
