#pragma once

// The layer through which GDAL writes a new base: its features become lines
// by the rules of linebase import (linebase::GdalFeatureLines), into the
// partial files of the base, which replace an old base of that name only
// when the dataset is closed with every feature taken. The layer's metadata
// items of header_items.h, as a layer read by this driver or a GeoPackage
// exported by linebase carries them, give the base's own fields.

#include <ogrsf_frmts.h>

#include <memory>
#include <string>

#include "linebase/bases/text_output.h"
#include "platform/files.h"

namespace line_base_driver {

class WritingLayer : public OGRLayer {
 public:
  // Writes what it took into the base and puts it in place; a failure is
  // reported through CPLError and leaves any old base as it was.
  virtual void Finish() = 0;
};

// A layer for the base base_name of the variant; crs is the one of the
// features to come, options the layer creation options (CODE_FIELD, CODE).
// Null, with the reason reported through CPLError, when the base cannot be
// made.
std::unique_ptr<WritingLayer> CreateWritingLayer(platform::FileSystem& files, const std::string& base_name,
                                                 linebase::Variant variant, const char* layer_name,
                                                 const OGRSpatialReference* crs, OGRwkbGeometryType type,
                                                 char** options);

}  // namespace line_base_driver
