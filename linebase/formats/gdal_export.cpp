// linebase export through GDAL: the lines of a base as features of one
// layer, written feature by feature.

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "linebase/bases/header_items.h"
#include "linebase/bases/line_parts.h"
#include "linebase/bases/text_files.h"
#include "linebase/formats/export.h"
#include "linebase/formats/gdal_support.h"
#include "platform/file_replacement.h"
#include "platform/interruption.h"

namespace linebase {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  return text;
}

bool WritesVectorFiles(GDALDriver& driver) {
  const auto yes = [&](const char* capability) {
    const char* value = driver.GetMetadataItem(capability);
    return value != nullptr && std::string_view(value) == "YES";
  };
  return yes(GDAL_DCAP_VECTOR) && yes(GDAL_DCAP_CREATE);
}

// The folder of a path, with its slash ("" for the current folder), and its
// last part.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A folder beside the output, OUT.partial.d, that GDAL writes its files
// into; when complete they move out under their own names. The output's
// partial file OUT.partial, left empty, is held under its lock meanwhile, as
// a GeoJSON export holds its own: a second export into the same output is
// refused, and a folder left by a run that died (whose lock is free) is
// removed by the next. Removed with what it holds when the export fails, or
// a signal ends it (interruption.h).
class WritingFolder {
 public:
  WritingFolder(platform::FileSystem& files, const std::string& output, const BaseLocation& input)
      : files_(files), output_(output), input_(input), lock_(files), path_(output + ".partial.d") {
    AsFailure("cannot create", output, [&] { lock_.Add(output); });
    files_.RemoveFolder(path_);
    const platform::PartialCreation creation;
    if (VSIMkdir(path_.c_str(), 0755) != 0) {
      const std::string reason = SystemReasonNow();
      throw Failure("cannot create " + output + ": " + reason + " (making the folder " + path_ +
                    " beside it)");
    }
    slot_ = platform::NotePartialFolder(path_);
  }
  ~WritingFolder() {
    platform::ForgetPartialFile(slot_);
    if (!moved_) files_.RemoveFolder(path_);
  }
  WritingFolder(const WritingFolder&) = delete;
  WritingFolder& operator=(const WritingFolder&) = delete;

  // The path GDAL is given: the output's own name in the folder.
  std::string Inside() const { return path_ + "/" + FolderAndName(output_).second; }

  // The files of an earlier dataset under the output's name go first (a
  // Shapefile's .prj of a map base must not stay beside a drawing base's),
  // and the file of its base's fields with them. Signals no longer end the
  // run from here on, as when a partial file is put in place.
  void MoveOut() {
    const std::string folder = FolderAndName(output_).first;
    const std::vector<std::string> names = Names();
    for (const std::string& name : names) RefuseWritingOver(files_, input_, folder + name);
    platform::HoldInterruptions();
    try {
      if (files_.Status(output_).Exists()) GDALDriver::QuietDelete(output_.c_str());
      files_.Remove(HeaderFileName(output_));
      for (const std::string& name : names) {
        AsFailure("cannot create", folder + name, [&] { files_.Rename(path_ + "/" + name, folder + name); });
      }
    } catch (...) {
      platform::ReleaseInterruptions();
      throw;
    }
    files_.Remove(path_);
    moved_ = true;
  }

 private:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    char** list = VSIReadDir(path_.c_str());
    for (char** entry = list; entry != nullptr && *entry != nullptr; ++entry) {
      const std::string name = *entry;
      if (name != "." && name != "..") names.push_back(name);
    }
    CSLDestroy(list);
    return names;
  }

  platform::FileSystem& files_;
  std::string output_;
  const BaseLocation& input_;
  platform::FileReplacement lock_;
  std::string path_;
  int slot_ = -1;
  bool moved_ = false;
};

// Width and decimals of a numeric field that holds each value exactly where
// numbers are fixed-point text (the DBF of a Shapefile): the shortest fixed
// form of every value reads back as the same single.
struct FixedWidth {
  int whole = 1;  // sign and digits before the point
  int decimals = 0;
  void Add(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    const std::string_view shown(text, static_cast<std::size_t>(result.ptr - text));
    const std::size_t point = shown.find('.');
    whole = std::max(whole, static_cast<int>(std::min(point, shown.size())));
    if (point != std::string_view::npos)
      decimals = std::max(decimals, static_cast<int>(shown.size() - point - 1));
  }
  void Apply(OGRFieldDefn& field) const {
    field.SetWidth(whole + (decimals > 0 ? decimals + 1 : 0));
    field.SetPrecision(decimals);
  }
};

// Of the formats GDAL writes, GeoPackage keeps a layer's metadata: the
// base's own fields go there. Any other export gets them in a file beside it
// (OUT.linebase).
bool KeepsLayerMetadata(const std::string& driver) { return driver == "GPKG"; }

// GDAL's FlatGeobuf writer leaves out every feature without a geometry:
// there the lines without points are listed in the file beside the export.
bool KeepsFeaturesWithoutGeometry(const std::string& driver) { return driver != "FlatGeobuf"; }

// A base with piece-code lines gives LineStrings and MultiLineStrings: its
// layer is of no one type, as a layer of one type would refuse or drop the
// other (FlatGeobuf drops them) — but in a Shapefile, whose arcs hold both.
OGRwkbGeometryType LayerGeometryType(const std::string& driver, bool piece_lines) {
  return piece_lines && driver != "ESRI Shapefile" ? wkbUnknown : wkbLineString;
}

template <typename T>
class GdalWriter {
 public:
  GdalWriter(InputBase<T>& base, const std::string& output, const std::string& driver_name)
      : base_(base), output_(output), driver_name_(driver_name) {}

  // The text of the file beside the export when the format keeps the
  // base's own fields nowhere else.
  std::optional<std::string> Write(const std::string& path, const DrawingPart& part,
                                   ExportWarnings& warnings) {
    size_limit_hits_ = platform::FileSizeLimitHits();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name_.c_str());
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset) Fail();
    OGRLayer* layer = CreateLayer(*dataset);
    HeaderItems items = ItemsOfHeaders(base_.Headers());
    if (KeepsLayerMetadata(driver_name_)) {
      for (const auto& [name, value] : items) {
        if (layer->SetMetadataItem(name.c_str(), value.c_str()) != CE_None) Fail();
      }
    }
    const bool transaction = dataset->StartTransaction() == OGRERR_NONE;
    feature_ = std::make_unique<OGRFeature>(layer->GetLayerDefn());
    std::vector<LineWithoutPoints> without_points;
    EachLineOfPart(base_, part, &warnings, [&](const Line<T>& line) {
      if (line.count == 0 && !KeepsFeaturesWithoutGeometry(driver_name_)) {
        without_points.push_back(
            {line.number, line.record.LineCode, line.record.Auxiliary1, line.record.Auxiliary2});
        return;
      }
      WriteLine(*layer, line);
    });
    if (transaction && dataset->CommitTransaction() != OGRERR_NONE) Fail();
    feature_.reset();
    dataset.reset();  // closes: the format writes what it held back
    // Some formats do not check their writes: one cut short by the file size
    // limit is told by the signal it raised.
    if (messages_.ErrorSeen() || platform::FileSizeLimitHits() != size_limit_hits_) Fail();
    if (KeepsLayerMetadata(driver_name_)) return std::nullopt;
    if (!without_points.empty())
      items.emplace_back(kLinesWithoutPointsItem, LinesWithoutPointsText(without_points));
    return HeaderFileText(items, FolderAndName(output_).second);
  }

 private:
  [[noreturn]] void Fail() const {
    const bool too_large = platform::FileSizeLimitHits() != size_limit_hits_;
    throw Failure("cannot write " + output_ + ": " + (too_large ? "File too large" : messages_.LastError()));
  }

  OGRLayer* CreateLayer(GDALDataset& dataset) {
    OGRSpatialReference crs = MapBaseCrs();
    OGRSpatialReference cartesian;
    // A GeoPackage layer without a coordinate system counts as geographic
    // (srs_id 0) unless it is given the undefined Cartesian one (-1).
    if (driver_name_ == "GPKG") cartesian.SetLocalCS("Undefined Cartesian SRS");
    OGRSpatialReference* system = VariantOf<T>() == Variant::kMap ? &crs
                                  : cartesian.IsEmpty()           ? nullptr
                                                                  : &cartesian;
    char** options = nullptr;
    // FlatGeobuf sorts its features along a curve when it builds its index:
    // without one the lines keep the base's order. But without one GDAL
    // writes an empty file, which it cannot open, for a layer of no
    // features (a base with no points).
    if (driver_name_ == "FlatGeobuf") {
      options = CSLSetNameValue(options, "SPATIAL_INDEX", AnyLineHasPoints() ? "NO" : "YES");
    }
    const std::string name = ShortName(base_.Location());
    OGRLayer* layer = dataset.CreateLayer(name.c_str(), system,
                                          LayerGeometryType(driver_name_, HasPieceLines(base_)), options);
    CSLDestroy(options);
    if (layer == nullptr) Fail();

    std::array<FixedWidth, 3> widths;
    for (std::int64_t i = 1; i <= base_.LinesToVisit(); ++i) {
      const core::LineIndexRecord record = base_.ReadRecord(i);
      widths[0].Add(record.LineCode);
      widths[1].Add(record.Auxiliary1);
      widths[2].Add(record.Auxiliary2);
    }
    const auto add = [&](const char* name, OGRFieldType type, const FixedWidth* width) {
      OGRFieldDefn field(name, type);
      if (width != nullptr) width->Apply(field);
      if (type == OFTString) field.SetWidth(254);
      if (layer->CreateField(&field) != OGRERR_NONE) Fail();
    };
    add("line", OFTInteger, nullptr);
    add("code", OFTReal, &widths[0]);
    add("aux1", OFTReal, &widths[1]);
    add("aux2", OFTReal, &widths[2]);
    return layer;
  }

  bool AnyLineHasPoints() {
    Line<T> line;
    for (std::int64_t i = 1; i <= base_.LinesToVisit(); ++i) {
      base_.ReadLine(i, line);
      if (line.count > 0) return true;
    }
    return false;
  }

  void Add(OGRLayer& layer) {
    feature_->SetFID(OGRNullFID);
    if (layer.CreateFeature(feature_.get()) != OGRERR_NONE ||
        platform::FileSizeLimitHits() != size_limit_hits_)
      Fail();
  }

  void WriteLine(OGRLayer& layer, const Line<T>& line) {
    const core::LineIndexRecord& record = line.record;
    feature_->SetField("line", static_cast<int>(line.number));
    feature_->SetField("code", static_cast<double>(record.LineCode));
    feature_->SetField("aux1", static_cast<double>(record.Auxiliary1));
    feature_->SetField("aux2", static_cast<double>(record.Auxiliary2));
    if (line.count == 0) {
      feature_->SetGeometryDirectly(nullptr);
    } else {
      const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
      x_.assign(x, x + line.count);
      y_.assign(y, y + line.count);
      PartsOfLine(record.LineCode, line.first.data(), line.second.data(), line.count, parts_);
      feature_->SetGeometryDirectly(LineGeometry(parts_, x_.data(), y_.data(), line.count).release());
    }
    Add(layer);
  }

  InputBase<T>& base_;
  const std::string& output_;
  const std::string& driver_name_;
  GdalMessages messages_;
  std::uint64_t size_limit_hits_ = 0;  // before the first write
  std::unique_ptr<OGRFeature> feature_;
  std::vector<double> x_, y_;
  LineParts parts_;
};

}  // namespace

std::optional<std::string> GdalWriterFor(const std::string& output,
                                         const std::optional<std::string>& format) {
  RegisterGdal();
  GDALDriverManager& drivers = *GetGDALDriverManager();
  if (format) {
    GDALDriver* driver = drivers.GetDriverByName(format->c_str());
    if (driver == nullptr || !WritesVectorFiles(*driver)) {
      throw Failure("--format " + *format + ": GDAL has no vector format of that name that it can write");
    }
    return *format;
  }
  const std::string kind = FileKind(output);
  if (kind.empty()) return std::nullopt;
  const std::string extension = kind.substr(1);
  for (int i = 0; i < drivers.GetDriverCount(); ++i) {
    GDALDriver& driver = *drivers.GetDriver(i);
    const char* extensions = driver.GetMetadataItem(GDAL_DMD_EXTENSIONS);
    if (extensions == nullptr || !WritesVectorFiles(driver)) continue;
    std::istringstream words(Lower(extensions));
    for (std::string word; words >> word;) {
      if (word == extension) return std::string(driver.GetDescription());
    }
  }
  return std::nullopt;
}

template <typename T>
void WriteWithGdal(platform::FileSystem& files, InputBase<T>& base, const std::string& output,
                   const std::string& driver, const DrawingPart& part, ExportWarnings& warnings) {
  WritingFolder folder(files, output, base.Location());
  if (const std::optional<std::string> fields =
          GdalWriter<T>(base, output, driver).Write(folder.Inside(), part, warnings)) {
    const std::string beside = HeaderFileName(folder.Inside());
    AsFailure("cannot create", HeaderFileName(output), [&] {
      OutputFile file(files, beside);
      file.Stream() << *fields;
      file.Commit();
    });
  }
  folder.MoveOut();
}

template void WriteWithGdal<float>(platform::FileSystem&, InputBase<float>&, const std::string&,
                                   const std::string&, const DrawingPart&, ExportWarnings&);
template void WriteWithGdal<double>(platform::FileSystem&, InputBase<double>&, const std::string&,
                                    const std::string&, const DrawingPart&, ExportWarnings&);

}  // namespace linebase
