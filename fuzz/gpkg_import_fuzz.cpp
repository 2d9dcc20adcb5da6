// linebase import of a GeoPackage changed by the fuzzer's bytes. The
// GeoPackage, made once by GDAL, holds a layer of lines of each geometry the
// import takes, the fields of an export and the base's
// own fields (of a map base). The input is a byte choosing the variant and --code, a byte
// and 3 bytes of length (the file cut there when the byte is odd), then
// changes of 4 bytes each: 3 of offset (within the file) and the new byte.

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/linebase_import_support.h"

namespace {

constexpr const char* kSourcePath = "/vsimem/lines.gpkg";
constexpr const char* kInputPath = "/vsimem/in.gpkg";

void Add(OGRLayer& layer, const char* wkt, const char* code, const char* base_fields = nullptr) {
  OGRFeature feature(layer.GetLayerDefn());
  feature.SetField("line", 1);
  if (code != nullptr) feature.SetField("code", code);
  feature.SetField("aux1", 3.5);
  if (base_fields != nullptr) feature.SetField("linebase", base_fields);
  if (wkt != nullptr) {
    OGRGeometry* geometry = nullptr;
    if (OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry) == OGRERR_NONE) {
      feature.SetGeometryDirectly(geometry);
    }
  }
  if (layer.CreateFeature(&feature) != OGRERR_NONE) fuzz_support::Fail("the GeoPackage cannot be made");
}

fuzz_support::Bytes MakeSource() {
  GDALAllRegister();
  {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    GDALDatasetUniquePtr dataset(driver->Create(kSourcePath, 0, 0, 0, GDT_Unknown, nullptr));
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    OGRLayer* layer = dataset->CreateLayer("lines", &wgs84, wkbUnknown, nullptr);
    for (const auto& [name, type] : {std::pair{"line", OFTInteger},
                                     {"code", OFTReal},
                                     {"aux1", OFTReal},
                                     {"aux2", OFTReal},
                                     {"linebase", OFTString}}) {
      OGRFieldDefn field(name, type);
      layer->CreateField(&field);
    }
    Add(*layer, nullptr, nullptr, "map 00112233445566778899aabbccddeeff -75 38 0 0 1 1 2 2");
    Add(*layer, "LINESTRING (-75 39,-74.5 39.5,-74 39)", "5");
    Add(*layer, "MULTILINESTRING ((0 0,1 1),(2 2,3 2,3 3))", "450");
    Add(*layer, "POLYGON ((0 0,10 0,10 10,0 0),(2 2,3 2,3 3,2 2))", "12");
    Add(*layer, "MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))", "460");
    Add(*layer, "POINT (4 5)", "250");
    Add(*layer, "LINESTRING Z (1 2 3,4 5 6)", "7");
    Add(*layer, nullptr, "251");
  }
  vsi_l_offset length = 0;
  GByte* buffer = VSIGetMemFileBuffer(kSourcePath, &length, FALSE);
  return fuzz_support::Bytes(buffer, buffer + length);
}

std::size_t Number(const fuzz_support::Bytes& bytes, std::size_t at) {
  return bytes[at] | (static_cast<std::size_t>(bytes[at + 1]) << 8) |
         (static_cast<std::size_t>(bytes[at + 2]) << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::Bytes kSource = MakeSource();
  fuzz_support::ByteSource source(data, size);
  const linebase::ImportOptions options = linebase_fuzz::OptionsOf(source.Byte());
  fuzz_support::Bytes file = kSource;
  const fuzz_support::Bytes cut = source.Take(4);
  if (cut.size() == 4 && (cut[0] & 1) != 0) file.resize(Number(cut, 1) % (file.size() + 1));
  for (fuzz_support::Bytes change = source.Take(4); change.size() == 4 && !file.empty();
       change = source.Take(4)) {
    file[Number(change, 0) % file.size()] = change[3];
  }
  VSIFCloseL(VSIFileFromMemBuffer(kInputPath, file.data(), file.size(), FALSE));
  platform::MemoryFileSystem files;
  linebase_fuzz::ImportAndCheck(files, kInputPath, options);
  VSIUnlink(kInputPath);
  return 0;
}
