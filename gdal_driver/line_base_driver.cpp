/*
 * Connects line data bases to GDAL as a driver for reading and for creating. GDALRegister_LineBase
 * hands GDAL the three entry points: Identify decides whether a name is a base, Open wraps a base
 * in a BaseDataset with a reading layer, and Create returns a WritingDataset. A new base gets its
 * layer later, through ICreateLayer, and is finished by the destructor of its dataset, so closing
 * the dataset is what completes it. Open and Create turn exceptions into CPLError and a null
 * result.
 */
#include "gdal_driver/line_base_driver.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "core/base_kind.h"
#include "gdal_driver/base_layer.h"
#include "gdal_driver/writing_layer.h"
#include "linebase/bases/input_base.h"
#include "platform/posix_files.h"

namespace line_base_driver {
namespace {

// Shared by the open options and the creation options, so both offer the same choice. The values
// listed must be those VariantOption accepts.
constexpr const char* kVariantChoice =
    "<Option name='VARIANT' type='string-select' description='map: latitude, longitude in degrees "
    "(16-byte point records); drawing: x, y (8-byte point records)'><Value>map</Value><Value>drawing</Value>"
    "</Option>";

// No option gives nullopt, which the callers treat differently: Open lets ChooseVariant decide,
// Create refuses. EQUAL ignores case, so VARIANT=MAP works too. Another value throws, so a call
// belongs inside a try block.
std::optional<linebase::Variant> VariantOption(CSLConstList options) {
  const char* value = CSLFetchNameValue(options, "VARIANT");
  if (value == nullptr) return std::nullopt;
  if (EQUAL(value, "map")) return linebase::Variant::kMap;
  if (EQUAL(value, "drawing")) return linebase::Variant::kDrawing;
  throw linebase::Failure(std::string("VARIANT is map or drawing, not ") + value);
}

// A base read: its one layer.
class BaseDataset final : public GDALDataset {
 public:
  BaseDataset(const linebase::BaseLocation& location, std::unique_ptr<OGRLayer> layer)
      : location_(location), layer_(std::move(layer)) {}

  int GetLayerCount() override { return 1; }
  OGRLayer* GetLayer(int index) override { return index == 0 ? layer_.get() : nullptr; }
  int TestCapability(const char*) override { return FALSE; }
  // CSLAddString copies the strings and returns the grown list, which belongs to the caller.
  char** GetFileList() override {
    char** names = CSLAddString(nullptr, location_.index_path.c_str());
    return CSLAddString(names, location_.point_path.c_str());
  }

 private:
  linebase::BaseLocation location_;
  std::unique_ptr<OGRLayer> layer_;
};

// A base being written: one layer, the base put in place when the dataset
// is closed.
class WritingDataset final : public GDALDataset {
 public:
  WritingDataset(std::string base_name, linebase::Variant variant)
      : base_name_(std::move(base_name)), variant_(variant) {}
  // Finish has to run here, while the layer and files_ still exist. It reports its failures
  // through CPLError, as an exception leaving a destructor would end the program. Without a layer
  // nothing is written.
  ~WritingDataset() override {
    if (layer_) layer_->Finish();
  }

  int GetLayerCount() override { return layer_ ? 1 : 0; }
  OGRLayer* GetLayer(int index) override { return index == 0 ? layer_.get() : nullptr; }
  int TestCapability(const char* capability) override {
    // True until the layer is made, in step with the refusal in ICreateLayer.
    return EQUAL(capability, ODsCCreateLayer) && !layer_ ? TRUE : FALSE;
  }

 protected:
  OGRLayer* ICreateLayer(const char* name, OGRSpatialReference* crs, OGRwkbGeometryType type,
                         char** options) override {
    if (layer_) {
      CPLError(CE_Failure, CPLE_NotSupported, "a line data base holds one layer; %s has its layer already",
               base_name_.c_str());
      return nullptr;
    }
    // On failure this stays null with the reason already reported, so the dataset still counts no
    // layer and the caller may try again with other options.
    layer_ = CreateWritingLayer(files_, base_name_, variant_, name, crs, type, options);
    return layer_.get();
  }

 private:
  // The layer is made with a reference to this file system. Members are destroyed in reverse
  // order, so it must stay declared before layer_ to outlive it.
  platform::PosixFileSystem files_;
  std::string base_name_;
  linebase::Variant variant_;
  std::unique_ptr<WritingLayer> layer_;
};

// WithoutBaseExtension gives back a name without such an extension unchanged, so any difference
// means there was one.
bool EndsWithBaseExtension(const std::string& name) { return core::WithoutBaseExtension(name) != name; }

// A base's two files, named by either or by the base's name. Other files,
// a dBase index named .ndx among them, are not claimed. Nor is a base when
// GDAL asks with no vector flag, as its Create does before it deletes what
// is there under the new name: an old base is replaced only when the new
// one is complete.
int Identify(GDALOpenInfo* info) {
  if ((info->nOpenFlags & GDAL_OF_VECTOR) == 0) return FALSE;
  platform::PosixFileSystem files;
  const std::string given = info->pszFilename;
  const std::string name = core::BaseNamed(files, given);
  if (name == given && !EndsWithBaseExtension(given) && !files.Status(given + ".NDX").Exists()) return FALSE;
  // Both must be plain files: an index without its point file, or a directory of that name, is not
  // claimed.
  for (const char* extension : {".NDX", ".LSF"}) {
    if (files.Status(name + extension).kind != platform::FileStatus::Kind::kFile) return FALSE;
  }
  return TRUE;
}

GDALDataset* Open(GDALOpenInfo* info) {
  // Null without an error tells GDAL to try its other drivers. This comes before the update check
  // so that files of other formats opened for update raise no message here.
  if (!Identify(info)) return nullptr;
  if (info->eAccess == GA_Update) {
    CPLError(CE_Failure, CPLE_NotSupported,
             "%s: a line data base is only read here; ogr2ogr -f LineBase writes a new one",
             info->pszFilename);
    return nullptr;
  }
  try {
    platform::PosixFileSystem files;
    const linebase::BaseLocation location = linebase::LocateInputBase(files, info->pszFilename);
    std::optional<linebase::Variant> forced = VariantOption(info->papszOpenOptions);
    const linebase::VariantChoice choice = linebase::ChooseVariant(files, location, forced);
    auto dataset = std::make_unique<BaseDataset>(location, OpenBaseLayer(files, location, choice.variant));
    dataset->SetDescription(info->pszFilename);
    return dataset.release();
  } catch (const std::exception& failure) {
    // The shared code words its message for the command line, so the GDAL spelling of the option
    // is added. The hint depends on the exact text "--map or --drawing" in that message; if it is
    // reworded, this search must follow.
    CPLError(CE_Failure, CPLE_OpenFailed, "%s%s", failure.what(),
             std::string(failure.what()).find("--map or --drawing") != std::string::npos
                 ? " (with GDAL: the open option VARIANT=map or VARIANT=drawing)"
                 : "");
    return nullptr;
  }
}

GDALDataset* Create(const char* name, int columns, int rows, int bands, GDALDataType, char** options) {
  // GDAL asks for a vector dataset with zero columns, rows and bands, so a 100 by 100 raster with
  // one band is turned away here.
  if (columns != 0 || rows != 0 || bands != 0) {
    CPLError(CE_Failure, CPLE_NotSupported, "LineBase writes vector layers only");
    return nullptr;
  }
  try {
    const std::optional<linebase::Variant> variant = VariantOption(options);
    if (!variant) {
      // Thrown to reach the catch below, so that a missing variant and a wrong one are reported
      // the same way.
      throw linebase::Failure(
          "a new line data base needs its variant: -dsco VARIANT=map (the layer holds longitude, latitude in "
          "degrees) or -dsco VARIANT=drawing (x, y)");
    }
    auto dataset = std::make_unique<WritingDataset>(linebase::OutputBaseName(name), *variant);
    dataset->SetDescription(name);
    return dataset.release();
  } catch (const std::exception& failure) {
    CPLError(CE_Failure, CPLE_AppDefined, "%s", failure.what());
    return nullptr;
  }
}

}  // namespace
}  // namespace line_base_driver

void GDALRegister_LineBase() {
  if (!GDAL_CHECK_VERSION("LineBase driver")) return;
  // A second call, say from a program that registers the driver itself after the plugin was
  // loaded, finds the name taken and changes nothing.
  if (GDALGetDriverByName("LineBase") != nullptr) return;
  auto driver = std::make_unique<GDALDriver>();
  driver->SetDescription("LineBase");
  driver->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, "Line data base (BASE.NDX and BASE.LSF)");
  driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, "ndx lsf");
  driver->SetMetadataItem(GDAL_DMD_CREATIONFIELDDATATYPES, "Integer Integer64 Real String");
  driver->SetMetadataItem(
      GDAL_DMD_OPENOPTIONLIST,
      (std::string("<OpenOptionList>") + line_base_driver::kVariantChoice + "</OpenOptionList>").c_str());
  driver->SetMetadataItem(
      GDAL_DMD_CREATIONOPTIONLIST,
      (std::string("<CreationOptionList>") + line_base_driver::kVariantChoice + "</CreationOptionList>")
          .c_str());
  // CreateWritingLayer looks these options up by name, so a change of name has to be made in both
  // places.
  driver->SetMetadataItem(
      GDAL_DS_LAYER_CREATIONOPTIONLIST,
      "<LayerCreationOptionList>"
      "<Option name='CODE_FIELD' type='string' description='the field that holds the line "
      "code' default='code'/>"
      "<Option name='CODE' type='float' description='the code of lines that have none'/>"
      "</LayerCreationOptionList>");
  driver->pfnIdentify = line_base_driver::Identify;
  driver->pfnOpen = line_base_driver::Open;
  driver->pfnCreate = line_base_driver::Create;
  // The driver manager owns the driver from here on, hence the release.
  GetGDALDriverManager()->RegisterDriver(driver.release());
}
