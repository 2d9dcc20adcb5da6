#pragma once

// A base read as a GDAL layer: one feature a line, in the base's order, its
// FID the line number; the geometry of line_parts.h (a LineString, a piece
// line's rings a MultiLineString, no geometry for a line without points), a
// map base in longitude, latitude on WGS 84, a drawing base with no
// coordinate system; the fields line, code, kind, aux1 and aux2; the base's
// own fields as the layer's metadata (header_items.h). Lines are read as the
// filters read them (linebase::InputBase).

#include <ogrsf_frmts.h>

#include <memory>

#include "linebase/bases/input_base.h"
#include "platform/files.h"

namespace line_base_driver {

std::unique_ptr<OGRLayer> OpenBaseLayer(platform::FileSystem& files, const linebase::BaseLocation& location,
                                        linebase::Variant variant);

}  // namespace line_base_driver
