#pragma once

// What export and import share of GDAL: its drivers registered once, its
// messages kept for linebase's own, and the coordinate system a map base is
// written on.

#include <cpl_error.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <memory>
#include <string>
#include <vector>

#include "linebase/bases/line_parts.h"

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

// The geometry of a line of count positions x, y given in its parts: a
// LineString, or a MultiLineString of its rings.
std::unique_ptr<OGRGeometry> LineGeometry(const LineParts& parts, const double* x, const double* y,
                                          std::int32_t count);

// True when GDAL reaches the name over the network: a URL (http://, ftp://
// ...), a path of its network file systems (/vsicurl/, /vsis3/ ...), or the
// connection string of a driver that talks to a server (PG:, WFS: ...).
bool IsNetworkName(const std::string& name);

// While alive, GDAL reaches no network: its HTTP requests, its network file
// systems (put aside for the time), and the drivers that talk to a server
// through client libraries of their own (PostgreSQL, MySQL, SQL Server,
// ODBC) are refused. A source named by a local name would otherwise reach
// out through what it names: a VRT's sources, a WFS description, a GML
// file's schemas. For one thread that reads with GDAL at a time.
class NetworkClosed {
 public:
  NetworkClosed();
  ~NetworkClosed();
  NetworkClosed(const NetworkClosed&) = delete;
  NetworkClosed& operator=(const NetworkClosed&) = delete;

  // The first address refused, or empty.
  static const std::string& Refused();
};

}  // namespace linebase
