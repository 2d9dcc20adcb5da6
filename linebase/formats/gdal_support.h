#pragma once

// What export and import share of GDAL: its drivers registered once, its
// messages kept for linebase's own, and the coordinate system a map base is
// written on.

#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <string>
#include <vector>

namespace linebase {

// Registers GDAL's drivers, once a run.
void RegisterGdal();

// While alive, GDAL's errors and warnings are kept here rather than printed.
class GdalMessages {
 public:
  GdalMessages();
  ~GdalMessages();
  GdalMessages(const GdalMessages&) = delete;
  GdalMessages& operator=(const GdalMessages&) = delete;

  // The last error GDAL reported, or a plain word when it reported none.
  std::string LastError() const;
  bool ErrorSeen() const { return !errors_.empty(); }

 private:
  static void Keep(CPLErr level, CPLErrorNum number, const char* message);
  std::vector<std::string> errors_;
};

// WGS 84 geographic with longitude before latitude: a base holds no datum,
// and a map base is written on this one.
OGRSpatialReference MapBaseCrs();

}  // namespace linebase
