#pragma once

// Vector sources for the tests, written by GDAL itself as other tools write
// them: a GeoPackage of one layer of the fields, features and metadata
// asked for.

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gdal_sources {

namespace fs = std::filesystem;

struct SourceField {
  const char* name;
  OGRFieldType type;
};

// A LineString of one position NaN, NaN, which WKT cannot give.
constexpr const char* kNanPosition = "NAN POSITION";

struct SourceFeature {
  std::vector<std::string> values;  // in the order of the fields; "" is null
  const char* wkt;                  // nullptr: no geometry
};

// A GeoPackage with a layer "lines" (and, when asked, a second, empty one).
struct Source {
  int epsg = 0;  // 0: no coordinate system
  std::vector<SourceField> fields;
  std::vector<SourceFeature> features;
  bool second_layer = false;
  std::vector<std::pair<std::string, std::string>> metadata = {};  // of the layer
};

inline void WriteSource(const fs::path& path, const Source& source) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(dataset);
  OGRSpatialReference crs;
  if (source.epsg != 0) {
    ASSERT_EQ(crs.importFromEPSG(source.epsg), OGRERR_NONE);
    crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  }
  OGRLayer* layer = dataset->CreateLayer("lines", source.epsg != 0 ? &crs : nullptr, wkbUnknown, nullptr);
  ASSERT_NE(layer, nullptr);
  for (const SourceField& field : source.fields) {
    OGRFieldDefn definition(field.name, field.type);
    ASSERT_EQ(layer->CreateField(&definition), OGRERR_NONE);
  }
  for (const SourceFeature& row : source.features) {
    OGRFeature feature(layer->GetLayerDefn());
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      if (row.values[i].empty()) {
        feature.SetFieldNull(static_cast<int>(i));
      } else {
        feature.SetField(static_cast<int>(i), row.values[i].c_str());
      }
    }
    if (row.wkt != nullptr && std::string_view(row.wkt) == kNanPosition) {
      // As older exports gave a line without points to FlatGeobuf.
      auto line = std::make_unique<OGRLineString>();
      line->setPoint(0, std::nan(""), std::nan(""));
      feature.SetGeometryDirectly(line.release());
    } else if (row.wkt != nullptr) {
      OGRGeometry* geometry = nullptr;
      ASSERT_EQ(OGRGeometryFactory::createFromWkt(row.wkt, nullptr, &geometry), OGRERR_NONE) << row.wkt;
      feature.SetGeometryDirectly(geometry);
    }
    ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
  }
  for (const auto& [name, value] : source.metadata) layer->SetMetadataItem(name.c_str(), value.c_str());
  if (source.second_layer) {
    ASSERT_NE(dataset->CreateLayer("other", nullptr, wkbLineString, nullptr), nullptr);
  }
}

}  // namespace gdal_sources
