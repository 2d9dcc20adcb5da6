#include "linebase/formats/gdal_support.h"

#include <gdal.h>

#include <mutex>

namespace linebase {

void RegisterGdal() {
  static std::once_flag registered;
  std::call_once(registered, [] { GDALAllRegister(); });
}

GdalMessages::GdalMessages() { CPLPushErrorHandlerEx(&GdalMessages::Keep, this); }

GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

void GdalMessages::Keep(CPLErr level, CPLErrorNum, const char* message) {
  // Warnings (a field written narrower than asked ...) are GDAL's own
  // business; linebase checks what it needs itself.
  if (level < CE_Failure) return;
  auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
  self->errors_.emplace_back(message != nullptr ? message : "");
}

std::string GdalMessages::LastError() const {
  return errors_.empty() ? std::string("GDAL gave no reason") : errors_.back();
}

OGRSpatialReference MapBaseCrs() {
  OGRSpatialReference crs;
  crs.SetWellKnownGeogCS("WGS84");
  crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return crs;
}

std::unique_ptr<OGRGeometry> LineGeometry(const LineParts& parts, const double* x, const double* y,
                                          std::int32_t count) {
  if (!parts.rings) {
    auto line = std::make_unique<OGRLineString>();
    line->setPoints(count, x, y);
    return line;
  }
  auto rings = std::make_unique<OGRMultiLineString>();
  std::int32_t start = 0;
  for (const std::int32_t end : parts.ends) {
    auto ring = std::make_unique<OGRLineString>();
    ring->setPoints(end - start, x + start, y + start);
    rings->addGeometryDirectly(ring.release());
    start = end;
  }
  return rings;
}

}  // namespace linebase
