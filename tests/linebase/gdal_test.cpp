// Formats through GDAL: sources written by GDAL itself (as other tools write
// them) imported by the rules of the GeoJSON import, their faults, and what an
// export to GeoPackage, Shapefile and FlatGeobuf holds as a GIS tool sees it.

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/line_data_base.h"
#include "faults/fault_run.h"
#include "linebase/bases/text_files.h"
#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

struct SourceField {
  const char* name;
  OGRFieldType type;
};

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
};

void WriteSource(const fs::path& path, const Source& source) {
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
    if (row.wkt != nullptr) {
      OGRGeometry* geometry = nullptr;
      ASSERT_EQ(OGRGeometryFactory::createFromWkt(row.wkt, nullptr, &geometry), OGRERR_NONE) << row.wkt;
      feature.SetGeometryDirectly(geometry);
    }
    ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
  }
  if (source.second_layer) {
    ASSERT_NE(dataset->CreateLayer("other", nullptr, wkbLineString, nullptr), nullptr);
  }
}

const std::vector<SourceField> kCode = {{"code", OFTReal}};

struct GdalImportCase {
  const char* name;
  Source source;
  std::vector<std::string> options;
  bool map;
  std::vector<TestLine> expected;  // points as stored
  const char* warning;
  const char* report = "";  // expected on out, "{IN}" standing for the input
};

TEST(GdalImport, EachGeometryGivesTheLinesOfTheGeoJsonRules) {
  const GdalImportCase kCases[] = {
      {"MultiLineString: a line a part",
       {0, kCode, {{{"12"}, "MULTILINESTRING ((0 0,1 1),(5 5,6 6,7 5))"}}},
       {"--drawing"},
       false,
       {{12, {{0, 0}, {1, 1}}}, {12, {{5, 5}, {6, 6}, {7, 5}}}},
       "",
       "{IN}: 2 parts of 1 MultiLineString or polygon became 2 lines, a line a part\n"},
      {"Polygon with a hole: a line a ring",
       {0, kCode, {{{"12"}, "POLYGON ((0 0,10 0,10 10,0 0),(2 2,3 2,3 3,2 2))"}}},
       {"--drawing"},
       false,
       {{12, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}}, {12, {{2, 2}, {3, 2}, {3, 3}, {2, 2}}}},
       "",
       "{IN}: 2 parts of 1 MultiLineString or polygon became 2 lines, a line a part\n"},
      {"MultiPolygon: every ring of every polygon",
       {0, kCode, {{{"251"}, "MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))"}}},
       {"--drawing"},
       false,
       {{251, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}}, {251, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}}},
       "",
       "{IN}: 2 parts of 1 MultiLineString or polygon became 2 lines, a line a part\n"},
      {"piece codes: a Polygon with a hole and a MultiPolygon, each one line of its rings",
       {0,
        kCode,
        {{{"450"}, "POLYGON ((0 0,10 0,10 10,0 0),(2 2,3 2,3 3,2 2))"},
         {{"451"},
          "MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5),(5.5 5.25,5.75 5.25,5.75 5.5,5.5 5.25)))"}}},
       {"--drawing"},
       false,
       {{450, {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {2, 2}, {3, 2}, {3, 3}, {2, 2}}},
        {451,
         {{0, 0},
          {1, 0},
          {1, 1},
          {0, 0},
          {5, 5},
          {6, 5},
          {6, 6},
          {5, 5},
          {5.5, 5.25},
          {5.75, 5.25},
          {5.75, 5.5},
          {5.5, 5.25}}}},
       "",
       "{IN}: 5 parts of 2 MultiLineStrings or polygons of piece codes became 2 lines of closed rings, a "
       "line a "
       "geometry\n"},
      {"piece code: a MultiLineString's open part closed, a one-point part doubled",
       {0, kCode, {{{"499"}, "MULTILINESTRING ((0 0,1 0,1 1),(4 4),(2 2,3 2,2 2))"}}},
       {"--drawing"},
       false,
       {{499, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {4, 4}, {4, 4}, {2, 2}, {3, 2}, {2, 2}}}},
       "",
       "{IN}: 3 parts of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a line a "
       "geometry (2 open parts closed by repeating their first point)\n"},
      {"piece code on WGS 84: the rings of a map base, stored latitude first",
       {4326, kCode, {{{"400"}, "MULTILINESTRING ((-75 39,-74 39,-74 40),(-73 38,-72 38,-73 38))"}}},
       {"--map"},
       true,
       {{400, {{39, -75}, {39, -74}, {40, -74}, {39, -75}, {38, -73}, {38, -72}, {38, -73}}}},
       "",
       "{IN}: 2 parts of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a line a "
       "geometry (1 open part closed by repeating its first point)\n"},
      {"Point, no geometry, an empty line",
       {0, kCode, {{{"250"}, "POINT (4 5)"}, {{"251"}, nullptr}, {{"252"}, "LINESTRING EMPTY"}}},
       {"--drawing"},
       false,
       {{250, {{4, 5}}}, {251, {}}, {252, {}}},
       ""},
      {"code from a text field named by --code-field, aux fields",
       {0,
        {{"KIND", OFTString}, {"code", OFTReal}, {"aux1", OFTInteger}, {"aux2", OFTReal}},
        {{{"450", "1", "7", "-0.5"}, "LINESTRING (0 0,1 0)"}}},
       {"--drawing", "--code-field", "KIND"},
       false,
       {{450, {{0, 0}, {1, 0}}, 7, -0.5}},
       ""},
      {"--code for a feature whose code is null",
       {0, kCode, {{{""}, "LINESTRING (0 0,1 0)"}, {{"8"}, "LINESTRING (2 0,3 0)"}}},
       {"--drawing", "--code", "33"},
       false,
       {{33, {{0, 0}, {1, 0}}}, {8, {{2, 0}, {3, 0}}}},
       ""},
      {"a height is dropped, with a warning",
       {0, kCode, {{{"5"}, "LINESTRING Z (0 0 100,1 1 200)"}}},
       {"--drawing"},
       false,
       {{5, {{0, 0}, {1, 1}}}},
       "2 position(s) had more than two coordinates"},
      {"map base on WGS 84: longitude, latitude stored latitude first",
       {4326, kCode, {{{"5"}, "LINESTRING (-75.25 39.5,-75.125 39.75)"}}},
       {"--map"},
       true,
       {{5, {{39.5, -75.25}, {39.75, -75.125}}}},
       ""},
      {"a layer named by --layer",
       {0, kCode, {{{"5"}, "LINESTRING (0 0,1 0)"}}, true},
       {"--drawing", "--layer", "lines"},
       false,
       {{5, {{0, 0}, {1, 0}}}},
       ""},
  };
  for (const GdalImportCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    const fs::path in = directory.Path() / "in.gpkg";
    WriteSource(in, row.source);
    // Zero header block and control points: nothing gave them.
    ExpectImported(directory.Path(), in, row.options, row.warning, row.map, row.expected, row.report);
  }
}

TEST(GdalImport, AMapBaseFromAnotherCoordinateSystemIsOnWgs84) {
  // Web Mercator on the sphere of radius 6378137: x = R lon, y = R ln tan(pi/4 + lat/2).
  constexpr double kRadius = 6378137;
  constexpr double kDegree = M_PI / 180;
  const double lon = -75.25, lat = 39.5;
  const double x = kRadius * lon * kDegree;
  const double y = kRadius * std::log(std::tan(M_PI / 4 + lat * kDegree / 2));
  char wkt[128];
  std::snprintf(wkt, sizeof wkt, "LINESTRING (%.17g %.17g,0 0)", x, y);
  TempDirectory directory;
  const fs::path in = directory.Path() / "mercator.gpkg";
  WriteSource(in, {3857, kCode, {{{"5"}, wkt}}});
  const Result result = Linebase({"import", in.string(), (directory.Path() / "BASE").string(), "--map"});
  ASSERT_EQ(result.status, 0) << result.err;

  platform::PosixFileSystem files;
  core::MapDataBase base(files, (directory.Path() / "BASE").string(), core::MapDataBase::Use::kInput);
  core::LineBuffer<double> points;
  ASSERT_EQ(base.ReadLinePoints(base.ReadLineIndex(1), points).count, 2);
  EXPECT_NEAR(points.first[0], lat, 1e-9);  // stored latitude first
  EXPECT_NEAR(points.second[0], lon, 1e-9);
  EXPECT_NEAR(points.first[1], 0, 1e-9);
  EXPECT_NEAR(points.second[1], 0, 1e-9);
}

struct GdalErrorCase {
  const char* name;
  Source source;                       // written as in.gpkg
  std::vector<std::string> arguments;  // "@NAME" is NAME in the folder
  std::string message;                 // held by the message; "@NAME" as above
  const char* sql = nullptr;           // run on in.gpkg once written
};

// An SQL statement run on a GeoPackage by SQLite itself, as another tool
// changes it (SQLite keeps a text given to a numeric column).
void RunSql(const fs::path& path, const char* sql) {
  GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
  ASSERT_TRUE(dataset);
  dataset->ReleaseResultSet(dataset->ExecuteSQL(sql, nullptr, nullptr));
}

TEST(GdalImport, FaultsEndWithAMessageAndNoBase) {
  const std::string map_fields = "map " + std::string(32, '0') + " 0 0 0 0 0 0 0 0";
  const GdalErrorCase kCases[] = {
      {"several layers and no --layer",
       {0, kCode, {}, true},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "has 2 layers (lines, other): name one with --layer"},
      {"a layer it does not have",
       {0, kCode, {}},
       {"import", "@in.gpkg", "@OUT", "--drawing", "--layer", "roads"},
       "has no layer roads (its layers: lines)"},
      {"a curve",
       {0, kCode, {{{"5"}, "CIRCULARSTRING (0 0,1 1,2 0)"}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "a geometry of type \"CIRCULARSTRING\" cannot be taken"},
      {"a MultiPoint",
       {0, kCode, {{{"5"}, "LINESTRING (0 0,1 1)"}, {{"5"}, "MULTIPOINT ((0 0),(1 1))"}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "a MultiPoint geometry cannot be taken"},
      {"no code field and no --code",
       {0, {{"KIND", OFTInteger}}, {}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "layer lines has no field \"code\""},
      {"a code that is no number",
       {0, {{"code", OFTString}}, {{{"road"}, nullptr}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "property \"code\" is not a number (\"road\")"},
      {"a coordinate beyond the single range",
       {0, kCode, {{{"5"}, "LINESTRING (0 0,1e39 0)"}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "coordinate 1e+39 is too large for a line data base"},
      {"x, y of a drawing taken for degrees in a map base",
       {0, kCode, {{{"5"}, "LINESTRING (0 0,5000 5000)"}}},
       {"import", "@in.gpkg", "@OUT", "--map"},
       "in.gpkg, point 2: latitude 5000 lies beyond 90 degrees north or south; a map base holds latitude and "
       "longitude in degrees (x, y of a drawing go into a drawing base: --drawing)"},
      {"a longitude beyond 360 in a polygon's hole, of a piece code, named by its part and point",
       {4326,
        kCode,
        {{{"5"}, "LINESTRING (0 0,1 1)"},
         {{"450"}, "POLYGON ((0 0,10 0,10 10,0 0),(2 2,3 2,-360.5 3,2 2))"}}},
       {"import", "@in.gpkg", "@OUT", "--map"},
       "in.gpkg, part 2, point 3: longitude -360.5 lies beyond 360 degrees east or west"},
      {"an export of a map base imported as a drawing base",
       {0, {{"code", OFTReal}, {"linebase", OFTString}}, {{{"", map_fields}, nullptr}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "was exported from a map base: import it with --map"},
      {"--layer for a CSV",
       {},
       {"import", "@none.csv", "@OUT", "--drawing", "--layer", "x"},
       "--layer names a layer of a source GDAL reads"},
      {"a file GDAL does not read",
       {},
       {"import", "@in.gpkg.txt", "@OUT", "--drawing"},
       "name it .geojson, .json or .csv"},
      {"a format GDAL does not write",
       {},
       {"export", "@in.gpkg", "@out.x", "--format", "NoSuchFormat"},
       "--format NoSuchFormat: GDAL has no vector format of that name that it can write"},
      // What is wrong, said: no "GDAL gave no reason", no code 0 for a text.
      {"a numeric code field holding a text",
       {0, kCode, {{{"5"}, "LINESTRING (0 0,1 1)"}, {{"12"}, "LINESTRING (1 1,2 2)"}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "feature 2 of @in.gpkg: property \"code\" is not a number (\"road\")",
       "UPDATE lines SET code = 'road' WHERE fid = 2"},
      {"a numeric aux2 field holding bytes",
       {0, {{"code", OFTReal}, {"aux2", OFTReal}}, {{{"5", "1"}, "LINESTRING (0 0,1 1)"}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "feature 1 of @in.gpkg: property \"aux2\" is not a number (\"\\x1b[2J\")",
       "UPDATE lines SET aux2 = x'1b5b324a'"},
      {"a GeoPackage that is not there",
       {},
       {"import", "@none.gpkg", "@OUT", "--drawing"},
       "linebase: cannot open @none.gpkg: Path not found"},
      {"random bytes named .gpkg",
       {},
       {"import", "@random.gpkg", "@OUT", "--drawing"},
       "linebase: cannot read @random.gpkg: `@random.gpkg' not recognized as a supported file format."},
  };
  for (const GdalErrorCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    WriteSource(directory.Path() / "in.gpkg", row.source);
    if (row.sql != nullptr) RunSql(directory.Path() / "in.gpkg", row.sql);
    testing_support::WriteText(directory.Path() / "in.gpkg.txt", "not a vector source\n");
    std::string random;
    for (int i = 0; i < 5000; ++i) random += static_cast<char>((i * 7919 + 13) % 251);
    testing_support::WriteText(directory.Path() / "random.gpkg", random);
    std::string message = row.message;
    for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@', at)) {
      message.replace(at, 1, directory.Path().string() + "/");
    }
    ExpectRefused(directory.Path(), row.arguments, message);
  }
}

// Where a run may not write or read, as a user would meet it: root runs in a
// user namespace of its own, where the permission bits hold for it too.
TEST(GdalFiles, APermissionRefusedIsSaid) {
  if (::geteuid() == 0 && !faults::UserNamespacesAllowed()) {
    GTEST_SKIP() << "run by root where no user namespace may be made, so root reads and writes any file";
  }
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}}));
  ASSERT_EQ(
      Linebase({"export", (directory.Path() / "D").string(), (directory.Path() / "in.gpkg").string()}).status,
      0);
  fs::create_directory(directory.Path() / "read-only");
  fs::permissions(directory.Path() / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(directory.Path() / "in.gpkg", fs::perms::none);
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } kRows[] = {
      {{"export", "D", "read-only/out.gpkg"},
       "linebase: cannot create read-only/out.gpkg: Permission denied\n"},
      {{"export", "D", "read-only/out.shp"},
       "linebase: cannot create read-only/out.shp: Permission denied\n"},
      {{"import", "in.gpkg", "NEW", "--drawing"}, "linebase: cannot open in.gpkg: Permission denied\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.message);
    const ProgramRun run = LinebaseProgram(directory.Path(), row.arguments, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, row.message);
  }
  EXPECT_TRUE(fs::is_empty(directory.Path() / "read-only"));
  EXPECT_FALSE(fs::exists(directory.Path() / "NEW.NDX"));
  fs::permissions(directory.Path() / "read-only", fs::perms::owner_all);
}

// A listener on a port of this machine that counts the connections made to
// it, and answers each with "404 Not Found".
class Listener {
 public:
  Listener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Listener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) ::close(socket_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Port() const { return port_; }
  int Connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd waiting{socket_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++connections_;
      pollfd request{connection, POLLIN, 0};
      char bytes[2048];
      if (::poll(&request, 1, 1000) > 0) (void)::read(connection, bytes, sizeof bytes);
      constexpr char kAnswer[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      (void)::write(connection, kAnswer, sizeof kAnswer - 1);
      ::close(connection);
    }
  }

  int socket_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A VRT reads the sources it names, on this machine; an import of a local
// name reaches no network through them, and says which address it refused.
TEST(GdalImport, ALocalSourceNeverReachesTheNetwork) {
  Listener listener;
  ASSERT_NE(listener.Port(), 0);
  const std::string server = "127.0.0.1:" + std::to_string(listener.Port());
  // The S3 file system asks this machine's listener.
  ::setenv("AWS_S3_ENDPOINT", server.c_str(), 1);
  ::setenv("AWS_HTTPS", "NO", 1);
  ::setenv("AWS_NO_SIGN_REQUEST", "YES", 1);
  ::setenv("AWS_VIRTUAL_HOSTING", "FALSE", 1);
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}}));
  const std::string source = (directory.Path() / "lines.gpkg").string();
  ASSERT_EQ(Linebase({"export", (directory.Path() / "D").string(), source}).status, 0);
  const std::string http = "http://" + server;
  const struct {
    std::string source;   // the VRT's source
    std::string refused;  // the address the message names
  } kRows[] = {
      {"/vsicurl/" + http + "/a.geojson", "/vsicurl/" + http + "/a.geojson"},
      {"/vsicurl_streaming/" + http + "/b.geojson", "/vsicurl_streaming/" + http + "/b.geojson"},
      {"/vsizip//vsicurl/" + http + "/c.zip/c.shp", "/vsicurl/" + http + "/c.zip"},
      {"CSV:/vsicurl/" + http + "/d.csv", "/vsicurl/" + http + "/d.csv"},
      {"/vsis3/bucket/e.gpkg", "/vsis3/bucket/e.gpkg"},
      {http + "/f.geojson", http + "/f.geojson"},
      {"WFS:" + http + "/wfs", http + "/wfs?"},
      {"PG:host=127.0.0.1 port=" + std::to_string(listener.Port()) + " dbname=lines",
       "PG:host=127.0.0.1 port=" + std::to_string(listener.Port())},
  };
  const std::string vrt = (directory.Path() / "in.vrt").string();
  const auto write_vrt = [&](const std::string& name) {
    testing_support::WriteText(vrt, "<OGRVRTDataSource><OGRVRTLayer name=\"D\"><SrcDataSource>" + name +
                                        "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>\n");
  };
  const std::string base = (directory.Path() / "NEW").string();
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.source);
    write_vrt(row.source);
    const Result result = Linebase({"import", vrt, base, "--drawing", "--code", "5", "--overwrite"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("linebase: cannot read " + vrt + ": it leads to " + row.refused, 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("which an import reaches only when the name it is given is a network address"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(base + ".NDX"));
  }
  EXPECT_EQ(listener.Connections(), 0);
  // The files it names are read.
  write_vrt(source);
  const Result local = Linebase({"import", vrt, base, "--drawing"});
  EXPECT_EQ(local.status, 0) << local.err;
  EXPECT_EQ(testing_support::ReadFile(base + ".LSF"), testing_support::ReadFile(directory.Path() / "D.LSF"));
  // A network address given is reached: the listener sees what would come.
  const Result remote =
      Linebase({"import", "/vsicurl/" + http + "/lines.gpkg", base, "--drawing", "--overwrite"});
  EXPECT_EQ(remote.status, 1);
  EXPECT_GT(listener.Connections(), 0);
  for (const char* name : {"AWS_S3_ENDPOINT", "AWS_HTTPS", "AWS_NO_SIGN_REQUEST", "AWS_VIRTUAL_HOSTING"})
    ::unsetenv(name);
}

// What a GIS tool reads from an export.// What a GIS tool reads from an export.
struct ExportedFeature {
  std::int64_t line;
  std::string base_fields;  // the field of the base's own values, or ""
  double code, aux1, aux2;
  std::vector<std::array<double, 2>> positions;  // x, y: longitude, latitude in a map base
  bool nan_position = false;                     // one position NaN, NaN: no points
};

struct ExportedLayer {
  bool has_crs;
  bool on_wgs84;
  std::vector<std::string> field_names;
  std::vector<ExportedFeature> features;
};

ExportedLayer ReadExport(const fs::path& path) {
  GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  EXPECT_TRUE(dataset) << path;
  if (!dataset) return {};
  EXPECT_EQ(dataset->GetLayerCount(), 1);
  OGRLayer& layer = *dataset->GetLayer(0);
  ExportedLayer read;
  const OGRSpatialReference* crs = layer.GetSpatialRef();
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // GeoPackage gives a layer without one its "undefined Cartesian" system.
  read.has_crs = crs != nullptr && !crs->IsLocal();
  read.on_wgs84 = crs != nullptr && crs->IsSame(&wgs84) && crs->IsGeographic();
  for (int i = 0; i < layer.GetLayerDefn()->GetFieldCount(); ++i) {
    read.field_names.push_back(layer.GetLayerDefn()->GetFieldDefn(i)->GetNameRef());
  }
  for (auto& feature : layer) {
    ExportedFeature row{feature->GetFieldAsInteger64("line"), feature->GetFieldAsString("linebase"),
                        feature->GetFieldAsDouble("code"),    feature->GetFieldAsDouble("aux1"),
                        feature->GetFieldAsDouble("aux2"),    {}};
    if (const OGRGeometry* geometry = feature->GetGeometryRef();
        geometry != nullptr && !geometry->IsEmpty()) {
      EXPECT_EQ(wkbFlatten(geometry->getGeometryType()), wkbLineString);
      for (const OGRPoint& point : *geometry->toLineString())
        row.positions.push_back({point.getX(), point.getY()});
      if (row.positions.size() == 1 && std::isnan(row.positions[0][0]) && std::isnan(row.positions[0][1])) {
        row.nan_position = true;
        row.positions.clear();
      }
    }
    read.features.push_back(row);
  }
  return read;
}

TEST(GdalExport, LinesAsFeaturesWithTheirFieldsOnTheirCoordinateSystem) {
  struct Case {
    const char* file;
    const char* driver;  // given by --format, or nullptr
    bool map;
    std::set<std::string> files;  // what the folder then holds beside the base
  };
  static const Case kCases[] = {
      {"lines.gpkg", nullptr, true, {"lines.gpkg"}},
      {"lines.gpkg", nullptr, false, {"lines.gpkg"}},
      {"lines.shp", nullptr, true, {"lines.shp", "lines.shx", "lines.dbf", "lines.prj"}},
      {"lines.shp", nullptr, false, {"lines.shp", "lines.shx", "lines.dbf"}},
      {"lines.fgb", nullptr, true, {"lines.fgb"}},
      {"lines.fgb", nullptr, false, {"lines.fgb"}},
      {"lines.data", "GPKG", false, {"lines.data"}},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string(row.file) + (row.map ? " map" : " drawing"));
    TempDirectory directory;
    // As stored: x, y in a drawing base, latitude, longitude in a map base.
    testing_support::BaseBuilder builder(row.map);
    builder.Line(5, {{1.5, -2.25}, {3, 4}, {5, -6}}, 1, 2).Line(250, {}, 3, 4).Line(450, {{7, 8}}, 0, 0.5);
    testing_support::PutBase(directory.Path(), "B", builder.Build());
    std::vector<std::string> arguments = {"export", (directory.Path() / "B").string(),
                                          (directory.Path() / row.file).string()};
    if (row.driver != nullptr) arguments.insert(arguments.end(), {"--format", row.driver});
    const Result result = Linebase(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    std::set<std::string> files = row.files;
    files.insert({"B.NDX", "B.LSF"});
    EXPECT_EQ(FilesIn(directory.Path()), files);

    const ExportedLayer layer = ReadExport(directory.Path() / row.file);
    EXPECT_EQ(layer.has_crs, row.map);
    EXPECT_EQ(layer.on_wgs84, row.map);
    EXPECT_EQ(layer.field_names, (std::vector<std::string>{"line", "code", "aux1", "aux2", "linebase"}));
    ASSERT_EQ(layer.features.size(), 4u);
    // The base's own fields first: variant, header block, control points as x, y.
    const std::string header = row.map ? "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf" : "a0a1a2a3a4a5a6a7";
    const std::string control =
        row.map ? " -2.25 1.5 -4.5 3 -6.75 4.5 -9 6" : " 1.5 -2.25 3 -4.5 4.5 -6.75 6 -9";
    // FlatGeobuf (as GDAL writes it) keeps no feature without a geometry:
    // there, no points are one position NaN, NaN.
    const bool nan_for_none = linebase::FileKind(row.file) == ".fgb";
    EXPECT_EQ(layer.features[0].line, 0);
    EXPECT_EQ(layer.features[0].base_fields, std::string(row.map ? "map " : "drawing ") + header + control);
    EXPECT_TRUE(layer.features[0].positions.empty());
    EXPECT_EQ(layer.features[0].nan_position, nan_for_none);
    const auto xy = [&](double first, double second) {
      return row.map ? std::array<double, 2>{second, first} : std::array<double, 2>{first, second};
    };
    const ExportedFeature kLines[] = {
        {1, "", 5, 1, 2, {xy(1.5, -2.25), xy(3, 4), xy(5, -6)}},
        {2, "", 250, 3, 4, {}},
        {3, "", 450, 0, 0.5, {xy(7, 8)}},
    };
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
      SCOPED_TRACE("line " + std::to_string(i + 1));
      const ExportedFeature& got = layer.features[i + 1];
      EXPECT_EQ(got.line, kLines[i].line);
      EXPECT_EQ(got.base_fields, "");
      EXPECT_EQ(got.code, kLines[i].code);
      EXPECT_EQ(got.aux1, kLines[i].aux1);
      EXPECT_EQ(got.aux2, kLines[i].aux2);
      EXPECT_EQ(got.positions, kLines[i].positions);
      EXPECT_EQ(got.nan_position, nan_for_none && kLines[i].positions.empty());
    }
  }
}

TEST(GdalExport, AnExportReplacesAllFilesOfAnEarlierOne) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "M", CanonicalBase(true, {{5, {{40, -75}, {41, -74}}}}));
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}}));
  const std::string shapefile = (directory.Path() / "lines.shp").string();
  ASSERT_EQ(Linebase({"export", (directory.Path() / "M").string(), shapefile}).status, 0);
  ASSERT_TRUE(fs::exists(directory.Path() / "lines.prj"));
  const Result result = Linebase({"export", (directory.Path() / "D").string(), shapefile});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(FilesIn(directory.Path()), (std::set<std::string>{"M.NDX", "M.LSF", "D.NDX", "D.LSF", "lines.shp",
                                                              "lines.shx", "lines.dbf"}));
  EXPECT_FALSE(ReadExport(shapefile).has_crs);
}

}  // namespace
}  // namespace linebase_test
