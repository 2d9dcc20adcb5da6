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
#include "linebase/bases/header_items.h"
#include "linebase/bases/text_files.h"
#include "linebase_support.h"
#include "support/gdal_sources.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

using gdal_sources::kNanPosition;
using gdal_sources::Source;
using gdal_sources::SourceField;
using gdal_sources::WriteSource;

// The usual field list of the sources below: one real field named code. Each feature then gives
// one text, so {{"12"}, "LINESTRING (0 0,1 0)"} is a line of code 12, and an empty text leaves the
// code null, as the row with --code 33 needs.
const std::vector<SourceField> kCode = {{"code", OFTReal}};

// One import that must succeed. The options go to the program and map goes to the check of the
// base written, so the two have to agree: a row with --map sets map to true, a row with --drawing
// to false.
struct GdalImportCase {
  const char* name;
  Source source;
  std::vector<std::string> options;
  bool map;
  std::vector<TestLine> expected;  // points as stored
  const char* warning;
  const char* report = "";  // expected on out, "{IN}" standing for the input
};

// The code of a feature decides what becomes of its parts. Codes 12 and 251 give a line for each
// ring or part. Codes 400, 450, 451 and 499 join the parts into one line of closed rings. In the
// row of code 499 the part (0 0,1 0,1 1) gets 0 0 again at its end, the lone point 4 4 is written
// twice and the third part is closed already: 4 + 2 + 3 = 9 points, with 2 parts reported as
// closed.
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
  // A row gets a folder of its own, so no base or source of an earlier row can be met by a later
  // one, and the row's name is put before any failure found inside the helpers.
  for (const GdalImportCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    const fs::path in = directory.Path() / "in.gpkg";
    WriteSource(in, row.source);
    // Zero header block and control points: nothing gave them.
    ExpectImported(directory.Path(), in, row.options, row.warning, row.map, row.expected, row.report);
  }
}

// Runs the projection forward by hand and lets the import run it back. The line's first point is
// computed from a known longitude and latitude, its second is the origin, which is 0, 0 in both
// systems. Taking the metres for degrees, or swapping the axes, would miss these values by far.
TEST(GdalImport, AMapBaseFromAnotherCoordinateSystemIsOnWgs84) {
  // Web Mercator on the sphere of radius 6378137: x = R lon, y = R ln tan(pi/4 + lat/2).
  constexpr double kRadius = 6378137;
  constexpr double kDegree = M_PI / 180;
  const double lon = -75.25, lat = 39.5;
  const double x = kRadius * lon * kDegree;
  // For latitude 39.5 the tangent is taken of 45 + 19.75 = 64.75 degrees, about 2.1203; its
  // logarithm, about 0.7516, times the radius puts y near 4.79 million metres.
  const double y = kRadius * std::log(std::tan(M_PI / 4 + lat * kDegree / 2));
  char wkt[128];
  // 17 significant digits bring a double back unchanged from its text, so the WKT adds no error of
  // its own. Two such numbers of at most 24 characters and the fixed words stay well below the 128
  // bytes.
  std::snprintf(wkt, sizeof wkt, "LINESTRING (%.17g %.17g,0 0)", x, y);
  TempDirectory directory;
  const fs::path in = directory.Path() / "mercator.gpkg";
  WriteSource(in, {3857, kCode, {{{"5"}, wkt}}});
  const Result result = Linebase({"import", in.string(), (directory.Path() / "BASE").string(), "--map"});
  ASSERT_EQ(result.status, 0) << result.err;

  platform::PosixFileSystem files;
  // The base is read through the library here, not compared as bytes, because the values come out
  // of a projection and may differ in their last digits.
  core::MapDataBase base(files, (directory.Path() / "BASE").string(), core::MapDataBase::Use::kInput);
  core::LineBuffer<double> points;
  // Lines are counted from 1, so this is the one line the source gave. The count is asserted
  // before the elements 0 and 1 of the buffer are read.
  ASSERT_EQ(base.ReadLinePoints(base.ReadLineIndex(1), points).count, 2);
  // 39.5 and -75.25 are sums of a few powers of two, which a single precision number holds
  // exactly. Storing them therefore adds no rounding, and the tolerance can be far finer than the
  // step between neighbouring singles of this size.
  EXPECT_NEAR(points.first[0], lat, 1e-9);  // stored latitude first
  EXPECT_NEAR(points.second[0], lon, 1e-9);
  EXPECT_NEAR(points.first[1], 0, 1e-9);
  EXPECT_NEAR(points.second[1], 0, 1e-9);
}

// The base's own fields as an export gives them, and as other sources may
// seem to.
const linebase::HeaderItems kDrawingFields = {{linebase::kVariantItem, "drawing"},
                                              {linebase::kHeaderBlockItem, "0102030405060708"},
                                              {linebase::kControlPointsItem, "1 2 3 4.5 5 6 7 -8"}};
constexpr const char* kOldDrawingFields = "drawing 0102030405060708 1 2 3 4.5 5 6 7 -8";
const std::vector<SourceField> kExportFields = {
    {"line", OFTInteger}, {"code", OFTReal}, {"aux1", OFTReal}, {"aux2", OFTReal}, {"linebase", OFTString}};

// One import of a source that may carry a base's own fields. The row's fields_given settles two
// checks at once: the first 40 bytes of the point file, and whether the program says on err that
// the header was not given.
struct BaseFieldsCase {
  const char* name;
  Source source;
  const char* beside;  // the text of in.gpkg.linebase, or nullptr
  std::vector<TestLine> expected;
  bool fields_given;   // the header block and control points those above, else zero
  const char* report;  // on out
};

TEST(GdalImport, TheBaseFieldsFromTheMetadataOrBesideOrAnOlderFirstFeatureTheLinesInTheirOrder) {
  // Kept in a variable for the whole test, since the table holds a bare pointer into this text.
  const std::string beside = linebase::HeaderFileText(kDrawingFields, "in.gpkg");
  const BaseFieldsCase kCases[] = {
      {"the layer's metadata",
       {0, kExportFields, {{{"1", "5", "0", "0", ""}, "LINESTRING (0 0,1 1)"}}, false, kDrawingFields},
       nullptr,
       {{5, {{0, 0}, {1, 1}}}},
       true,
       ""},
      {"the file beside the source",
       {0, kExportFields, {{{"1", "5", "0", "0", ""}, "LINESTRING (0 0,1 1)"}}},
       beside.c_str(),
       {{5, {{0, 0}, {1, 1}}}},
       true,
       ""},
      {"the first feature of an older export: line 0, no geometry, the header form",
       {0,
        kExportFields,
        {{{"0", "", "", "", kOldDrawingFields}, nullptr},
         {{"1", "5", "0", "0", ""}, "LINESTRING (0 0,1 1)"}}},
       nullptr,
       {{5, {{0, 0}, {1, 1}}}},
       true,
       ""},
      {"... of an older FlatGeobuf export, its geometry one position NaN, NaN",
       {0,
        kExportFields,
        {{{"0", "", "", "", kOldDrawingFields}, kNanPosition},
         {{"1", "5", "0", "0", ""}, "LINESTRING (0 0,1 1)"}}},
       nullptr,
       {{5, {{0, 0}, {1, 1}}}},
       true,
       ""},
      {"a source's own field linebase: its features are lines",
       {0,
        kExportFields,
        {{{"1", "5", "0", "0", "river Tana"}, "LINESTRING (0 0,1 1)"},
         {{"2", "6", "0", "0", "river Ina"}, nullptr}}},
       nullptr,
       {{5, {{0, 0}, {1, 1}}}, {6, {}}},
       false,
       ""},
      {"line 0 in the header form, but with a geometry: a line",
       {0, kExportFields, {{{"0", "7", "0", "0", kOldDrawingFields}, "LINESTRING (0 0,1 1)"}}},
       nullptr,
       {{7, {{0, 0}, {1, 1}}}},
       false,
       ""},
      {"no geometry, line 0, but not the header form: a line",
       {0, kExportFields, {{{"0", "7", "0", "0", "drawing 0102030405060708 1 2 3"}, nullptr}}},
       nullptr,
       {{7, {}}},
       false,
       ""},
      {"features out of the order of their line field: put in it, and said",
       {0,
        kExportFields,
        {{{"3", "30", "0", "0", ""}, "LINESTRING (3 3,4 4)"},
         {{"1", "10", "0", "0", ""}, "LINESTRING (1 1,2 2)"},
         {{"2", "20", "0", "0", ""}, nullptr},
         {{"1", "11", "0", "0", ""}, "POINT (9 9)"}}},
       nullptr,
       {{10, {{1, 1}, {2, 2}}}, {11, {{9, 9}}}, {20, {}}, {30, {{3, 3}, {4, 4}}}},
       false,
       "{IN}: the features came out of the order of their field line; the lines of {DIR}/BASE are in that "
       "order\n"},
      {"a feature without a line field: the order they came",
       {0,
        kExportFields,
        {{{"3", "30", "0", "0", ""}, "LINESTRING (3 3,4 4)"},
         {{"", "10", "0", "0", ""}, "LINESTRING (1 1,2 2)"}}},
       nullptr,
       {{30, {{3, 3}, {4, 4}}}, {10, {{1, 1}, {2, 2}}}},
       false,
       ""},
  };
  for (const BaseFieldsCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    const fs::path in = directory.Path() / "in.gpkg";
    WriteSource(in, row.source);
    // The file beside a source has the source's full name with .linebase added after the
    // extension, not in place of it. It has to be there before the import runs.
    if (row.beside != nullptr) testing_support::WriteText(directory.Path() / "in.gpkg.linebase", row.beside);
    const Result result =
        Linebase({"import", in.string(), (directory.Path() / "BASE").string(), "--drawing"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Two marks stand for paths not known until the folder exists: {IN} is filled in by WithInput,
    // {DIR} here. The 5 is the length of "{DIR}", which occurs once in the one report that has it.
    std::string report = WithInput(row.report, in.string());
    if (const std::size_t at = report.find("{DIR}"); at != std::string::npos) {
      report.replace(at, 5, directory.Path().string());
    }
    // The whole output is compared, the report first and the line about the import last, so an
    // unexpected extra message fails the row too.
    EXPECT_EQ(result.out,
              report + ImportedLine((directory.Path() / "BASE").string(), in.string(), row.expected));
    // With the base's fields found, err must be empty; without them the program has to say that
    // they were not given.
    EXPECT_EQ(result.err, row.fields_given ? "" : HeaderNotGiven(in, directory.Path() / "BASE"));

    // The base is checked as bytes against one built by the test support from the expected lines:
    // first the index, then the points after the leading 40 bytes, then those 40 bytes by
    // themselves, because they depend on fields_given and not on the lines.
    const BaseBytes written = testing_support::GetBase(directory.Path(), "BASE");
    const BaseBytes expected = CanonicalBase(false, row.expected);
    EXPECT_EQ(written.index, expected.index);
    ASSERT_EQ(written.points.size(), expected.points.size());
    EXPECT_EQ(Bytes(written.points.begin() + 40, written.points.end()),
              Bytes(expected.points.begin() + 40, expected.points.end()));
    Bytes leading;
    // The leading 40 bytes are the 8 bytes of the header block and eight control point numbers of
    // 4 bytes each, 8 + 32 = 40. The block 0102030405060708 gives the bytes 1 to 8, and the
    // numbers follow in the order of the text, as a drawing base stores x before y.
    if (row.fields_given) {
      leading = {1, 2, 3, 4, 5, 6, 7, 8};
      for (const double value : {1.0, 2.0, 3.0, 4.5, 5.0, 6.0, 7.0, -8.0}) {
        testing_support::Append(leading, testing_support::MbfSingle(value));
      }
    } else {
      leading.assign(40, 0);
    }
    EXPECT_EQ(Bytes(written.points.begin(), written.points.begin() + 40), leading);
  }
}

// One run that must be refused. Paths are written with a leading @ because the temporary folder is
// made later, inside the loop.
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
  // Opened for update and closed when the pointer goes out of scope, so the change is on disk
  // before the import opens the file. An UPDATE yields no result set, and ReleaseResultSet takes
  // the null it then gets. A failed open leaves this helper with the test marked as failed.
  GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
  ASSERT_TRUE(dataset);
  dataset->ReleaseResultSet(dataset->ExecuteSQL(sql, nullptr, nullptr));
}

TEST(GdalImport, FaultsEndWithAMessageAndNoBase) {
  // The older one-text form for a map base: a header block of 32 hex digits, which is 16 bytes
  // where a drawing base has 8, then eight control numbers.
  const std::string map_fields = "map " + std::string(32, '0') + " 0 0 0 0 0 0 0 0";
  // The messages are checked for where the fault lies as well as for what it is. In the polygon of
  // code 450 the bad longitude is the third position of the hole, after 2 2 and 3 2, hence "part
  // 2, point 3", although the rings would be joined into one line. The coordinate 1e39 fits a
  // double but not a 4-byte single, whose largest value is about 3.4e38 even in the IEEE form.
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
      {"an older export of a map base imported as a drawing base",
       {0,
        {{"line", OFTInteger}, {"code", OFTReal}, {"linebase", OFTString}},
        {{{"0", "", map_fields}, nullptr}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "was exported from a map base: import it with --map"},
      {"the layer's metadata of a map base imported as a drawing base",
       {0, kCode, {}, false, {{linebase::kVariantItem, "map"}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "in.gpkg was exported from a map base: import it with --map"},
      {"a header block of the other variant's length in the layer's metadata",
       {0, kCode, {}, false, {{linebase::kHeaderBlockItem, std::string(32, '0')}}},
       {"import", "@in.gpkg", "@OUT", "--drawing"},
       "in.gpkg: LINEBASE_HEADER_BLOCK is not 16 hex digits (8 bytes)"},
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
    // Written for every row, also for those that name another input, so that a row fails for the
    // reason it gives and not for a folder set up differently.
    WriteSource(directory.Path() / "in.gpkg", row.source);
    // Puts into a numeric column what GDAL's own writer would not: a text, or raw bytes. The
    // message has to quote the value found; the escape byte among the bytes appears there as the
    // characters \x1b, so it does not act on a terminal.
    if (row.sql != nullptr) RunSql(directory.Path() / "in.gpkg", row.sql);
    // The file exists and has readable content, so the refusal must come from its kind and not
    // from a missing path.
    testing_support::WriteText(directory.Path() / "in.gpkg.txt", "not a vector source\n");
    std::string random;
    // A fixed sequence in place of real random numbers, so that each run meets the same bytes: 13,
    // 151, 38 and so on, between 0 and 250. The largest product, 4999 * 7919, is about 39.6
    // million and fits an int.
    for (int i = 0; i < 5000; ++i) random += static_cast<char>((i * 7919 + 13) % 251);
    testing_support::WriteText(directory.Path() / "random.gpkg", random);
    std::string message = row.message;
    // Puts the folder's path and a slash in place of each @. The loop is needed because a message
    // can name the file more than once, as the one for random.gpkg does. The arguments are handed
    // on with their marks still in them.
    for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@', at)) {
      message.replace(at, 1, directory.Path().string() + "/");
    }
    ExpectRefused(directory.Path(), row.arguments, message);
  }
}

// Where a run may not write or read, as a user would meet it: root runs in a
// user namespace of its own, where the permission bits hold for it too.
TEST(GdalFiles, APermissionRefusedIsSaid) {
  // Root passes the permission bits unhindered, so the refusals below could not be provoked. The
  // test is skipped when it runs as root and cannot get a user namespace.
  if (::geteuid() == 0 && !faults::UserNamespacesAllowed()) {
    GTEST_SKIP() << "run by root where no user namespace may be made, so root reads and writes any file";
  }
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}}));
  // The GeoPackage to be refused later is made by a real export while the folder's permissions
  // still allow it; the permissions are taken away afterwards.
  ASSERT_EQ(
      Linebase({"export", (directory.Path() / "D").string(), (directory.Path() / "in.gpkg").string()}).status,
      0);
  fs::create_directory(directory.Path() / "read-only");
  // Reading and entering stay allowed and writing does not: the program can reach the folder but
  // create nothing in it, and the check at the end can still list it.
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
    // The names in the rows are relative to the folder handed over first, so the expected messages
    // can be written out in full, without a temporary path in them.
    const ProgramRun run = LinebaseProgram(directory.Path(), row.arguments, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, row.message);
  }
  // A refused export leaves nothing half written in its target folder, and a refused import no
  // index file of a new base.
  EXPECT_TRUE(fs::is_empty(directory.Path() / "read-only"));
  EXPECT_FALSE(fs::exists(directory.Path() / "NEW.NDX"));
  fs::permissions(directory.Path() / "read-only", fs::perms::owner_all);
}

// A listener on a port of this machine that counts the connections made to
// it, and answers each with "404 Not Found".
class Listener {
 public:
  // The port is left at 0, which lets the system pick a free one; getsockname then tells which.
  // When a step fails, port_ stays 0 and no thread is started, which the test sees through Port().
  // The thread starts last because it reads socket_ from its first moment.
  Listener() {
    // With SOCK_CLOEXEC a program started by the tests does not inherit the listening socket.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Bound to the loopback address, so no other machine can add to the count.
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
    // The order matters: the thread is told to stop, waited for, and the socket is closed after
    // that. Closing first would leave the thread polling a descriptor number that may already
    // belong to something else. With no connection in hand, the wait is about the 20 milliseconds
    // of one poll.
    stop_ = true;
    // After a failed constructor there is no thread, and joining one that was never started would
    // throw.
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) ::close(socket_);
  }
  // The running thread holds the address of this object and the destructor closes the socket, so a
  // copy would share both.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Port() const { return port_; }
  int Connections() const { return connections_; }

 private:
  // Runs in the listener's own thread and handles one connection at a time; up to about 16 more
  // wait in the queue that listen was given.
  void Serve() {
    while (!stop_) {
      pollfd waiting{socket_, POLLIN, 0};
      // Waits at most 20 milliseconds so that stop_ is looked at again soon. A timeout (0) and an
      // error (-1) both lead back to that check.
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      // Counted as soon as the connection is accepted and before anything is read, so a client
      // that connects and sends nothing, or speaks another protocol than HTTP, is counted as well.
      ++connections_;
      pollfd request{connection, POLLIN, 0};
      char bytes[2048];
      // Gives the client up to a second to send its request. The content is of no interest, but
      // closing a socket with unread data can reset the connection, and the client might then lose
      // the answer.
      if (::poll(&request, 1, 1000) > 0) (void)::read(connection, bytes, sizeof bytes);
      constexpr char kAnswer[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      (void)::write(connection, kAnswer, sizeof kAnswer - 1);
      ::close(connection);
    }
  }

  int socket_ = -1;
  int port_ = 0;
  // Atomic because the serving thread raises it while the test's thread reads it; stop_ goes the
  // other way.
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A VRT reads the sources it names, on this machine; an import of a local
// name reaches no network through them, and says which address it refused.
TEST(GdalImport, ALocalSourceNeverReachesTheNetwork) {
  // Stands for every network address used below, so that an attempt to reach one is counted here
  // and does not leave this machine.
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
  // The address named in the message is not always the text given. The archive inside /vsizip/ is
  // named without the file in it, the prefix CSV: is dropped, the WFS address has gained a
  // question mark, and the PG row is compared up to the port. The check below looks at the start
  // of the message, so more may follow.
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
  // Writes the same file anew for each source. The VRT names no source layer, so its layer name D
  // is also the layer looked for in the source, the one exported from base D above.
  const auto write_vrt = [&](const std::string& name) {
    testing_support::WriteText(vrt, "<OGRVRTDataSource><OGRVRTLayer name=\"D\"><SrcDataSource>" + name +
                                        "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>\n");
  };
  const std::string base = (directory.Path() / "NEW").string();
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.source);
    write_vrt(row.source);
    // With --code and --overwrite given, neither a missing code field nor an existing base can be
    // the cause of a refusal; what is left is the address.
    const Result result = Linebase({"import", vrt, base, "--drawing", "--code", "5", "--overwrite"});
    EXPECT_EQ(result.status, 1);
    // rfind with position 0 tries the match at the start alone, so the result 0 means that the
    // message begins with this text.
    EXPECT_EQ(result.err.rfind("linebase: cannot read " + vrt + ": it leads to " + row.refused, 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("which an import reaches only when the name it is given is a network address"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(base + ".NDX"));
  }
  // Has to stand before the import of a remote name further down, which does connect.
  EXPECT_EQ(listener.Connections(), 0);
  // The files it names are read.
  write_vrt(source);
  // The same VRT form with a local source must work, which shows that the refusals above come from
  // the addresses and not from the format. No --code is given, so the code field has to come
  // through from the GeoPackage. No --overwrite is needed either, as the loop left no base of this
  // name.
  const Result local = Linebase({"import", vrt, base, "--drawing"});
  EXPECT_EQ(local.status, 0) << local.err;
  // Its lines; a VRT passes on no metadata of the layer, so not the base's
  // own fields (the point file's first 5 records).
  EXPECT_EQ(testing_support::ReadFile(base + ".NDX"), testing_support::ReadFile(directory.Path() / "D.NDX"));
  // The first 40 bytes of the point files are left out because the base D carries fields there
  // which the VRT does not hand on.
  const Bytes points = testing_support::ReadFile(base + ".LSF");
  const Bytes expected = testing_support::ReadFile(directory.Path() / "D.LSF");
  ASSERT_EQ(points.size(), expected.size());
  EXPECT_TRUE(std::equal(points.begin() + 40, points.end(), expected.begin() + 40));
  // A network address given is reached: the listener sees what would come.
  const Result remote =
      Linebase({"import", "/vsicurl/" + http + "/lines.gpkg", base, "--drawing", "--overwrite"});
  // The import fails on the 404 answer, but the count rises. That gives the zero above its
  // meaning: the listener can be reached and does count.
  EXPECT_EQ(remote.status, 1);
  EXPECT_GT(listener.Connections(), 0);
  // The environment belongs to the whole test process, so the S3 settings are taken back before
  // other tests run.
  for (const char* name : {"AWS_S3_ENDPOINT", "AWS_HTTPS", "AWS_NO_SIGN_REQUEST", "AWS_VIRTUAL_HOSTING"})
    ::unsetenv(name);
}

// What a GIS tool reads from an export.// What a GIS tool reads from an export.
struct ExportedFeature {
  std::int64_t line;
  double code, aux1, aux2;
  // x, y (longitude, latitude in a map base) of each part: one for a
  // LineString, the rings of a MultiLineString; none without a geometry.
  std::vector<std::vector<std::array<double, 2>>> parts;
  // Tells a MultiLineString from a LineString, which parts cannot do when there is a single one.
  bool multi = false;
};

// What ReadExport found in the one layer of a file, in plain values that outlive the dataset.
// After a failed open it is returned empty.
struct ExportedLayer {
  bool has_crs;
  bool on_wgs84;
  OGRwkbGeometryType type;
  std::vector<std::string> field_names;
  std::vector<ExportedFeature> features;
  linebase::HeaderItems metadata;  // the layer's LINEBASE_ items
};

// Keeps x and y in the order GDAL gives them, which for a map base is longitude first, the reverse
// of how the base stores them.
std::vector<std::array<double, 2>> Positions(const OGRLineString& line) {
  std::vector<std::array<double, 2>> positions;
  for (const OGRPoint& point : line) positions.push_back({point.getX(), point.getY()});
  return positions;
}

// Opens the export anew through GDAL, so the tests judge the file itself and not what the exporter
// reported. Its checks are EXPECT and not ASSERT because gtest allows ASSERT only in functions
// returning void; hence the plain return when the file does not open.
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
  // EPSG defines 4326 with latitude first, while GDAL's drivers hand out layers with longitude
  // first. IsSame compares this mapping too, so without the call an export on WGS 84 would not be
  // recognised.
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // GeoPackage gives a layer without one its "undefined Cartesian" system.
  read.has_crs = crs != nullptr && !crs->IsLocal();
  read.on_wgs84 = crs != nullptr && crs->IsSame(&wgs84) && crs->IsGeographic();
  read.type = layer.GetGeomType();
  for (int i = 0; i < layer.GetLayerDefn()->GetFieldCount(); ++i) {
    read.field_names.push_back(layer.GetLayerDefn()->GetFieldDefn(i)->GetNameRef());
  }
  // Asked for in a fixed order and left out when absent, so the list can be compared as a whole
  // with an expected one.
  for (const char* item :
       {linebase::kVariantItem, linebase::kHeaderBlockItem, linebase::kControlPointsItem}) {
    if (const char* value = layer.GetMetadataItem(item)) read.metadata.emplace_back(item, value);
  }
  for (auto& feature : layer) {
    ExportedFeature row{feature->GetFieldAsInteger64("line"),
                        feature->GetFieldAsDouble("code"),
                        feature->GetFieldAsDouble("aux1"),
                        feature->GetFieldAsDouble("aux2"),
                        {}};
    // A null geometry and an empty one are treated alike: parts stays empty, which is how the
    // expected line without points is written.
    if (const OGRGeometry* geometry = feature->GetGeometryRef();
        geometry != nullptr && !geometry->IsEmpty()) {
      // Drops the marks for height and measure from the type, so that the comparisons look at the
      // basic kind of geometry.
      const OGRwkbGeometryType type = wkbFlatten(geometry->getGeometryType());
      row.multi = type == wkbMultiLineString;
      if (row.multi) {
        for (const OGRLineString* ring : *geometry->toMultiLineString())
          row.parts.push_back(Positions(*ring));
      } else {
        EXPECT_EQ(type, wkbLineString);
        row.parts.push_back(Positions(*geometry->toLineString()));
      }
    }
    read.features.push_back(row);
  }
  return read;
}

TEST(GdalExport, AFeatureALineTheBaseFieldsInTheLayerMetadataOrBesideIt) {
  struct Case {
    const char* file;
    const char* driver;  // given by --format, or nullptr
    bool map;
    // Compared as a complete set, so a stray file fails the row as much as a missing one. The .prj
    // is expected for the map base alone, as a drawing base has no coordinate system to write.
    std::set<std::string> files;  // what the folder then holds beside the base
    bool metadata;                // the layer's metadata holds the base's fields, else a file beside it
    // The GeoPackage and FlatGeobuf layers declare no single type, since LineStrings and
    // MultiLineStrings stand side by side in them. A Shapefile reports wkbLineString for its layer
    // even though a feature may come back as a MultiLineString.
    OGRwkbGeometryType type;
    // False for FlatGeobuf: there the line without points is no feature and is listed in the file
    // beside the export.
    bool without_points;  // the line without points a feature
  };
  static const Case kCases[] = {
      {"lines.gpkg", nullptr, true, {"lines.gpkg"}, true, wkbUnknown, true},
      {"lines.gpkg", nullptr, false, {"lines.gpkg"}, true, wkbUnknown, true},
      {"lines.shp",
       nullptr,
       true,
       {"lines.shp", "lines.shx", "lines.dbf", "lines.prj", "lines.shp.linebase"},
       false,
       wkbLineString,
       true},
      {"lines.shp",
       nullptr,
       false,
       {"lines.shp", "lines.shx", "lines.dbf", "lines.shp.linebase"},
       false,
       wkbLineString,
       true},
      {"lines.fgb", nullptr, true, {"lines.fgb", "lines.fgb.linebase"}, false, wkbUnknown, false},
      {"lines.fgb", nullptr, false, {"lines.fgb", "lines.fgb.linebase"}, false, wkbUnknown, false},
      {"lines.data", "GPKG", false, {"lines.data"}, true, wkbUnknown, true},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string(row.file) + (row.map ? " map" : " drawing"));
    TempDirectory directory;
    // As stored: x, y in a drawing base, latitude, longitude in a map base.
    testing_support::BaseBuilder builder(row.map);
    builder.Line(5, {{1.5, -2.25}, {3, 4}, {5, -6}}, 1, 2)
        .Line(250, {}, 3, 4)
        .Line(450, {{7, 8}}, 0, 0.5)
        .Line(451, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {5, 5}})
        .Line(452, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}});
    testing_support::PutBase(directory.Path(), "B", builder.Build());
    std::vector<std::string> arguments = {"export", (directory.Path() / "B").string(),
                                          (directory.Path() / row.file).string()};
    // Needed for lines.data, whose extension tells nothing about the format.
    if (row.driver != nullptr) arguments.insert(arguments.end(), {"--format", row.driver});
    const Result result = Linebase(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    std::set<std::string> files = row.files;
    files.insert({"B.NDX", "B.LSF"});
    EXPECT_EQ(FilesIn(directory.Path()), files);

    const ExportedLayer layer = ReadExport(directory.Path() / row.file);
    EXPECT_EQ(layer.has_crs, row.map);
    EXPECT_EQ(layer.on_wgs84, row.map);
    EXPECT_EQ(layer.type, row.type);
    EXPECT_EQ(layer.field_names, (std::vector<std::string>{"line", "code", "aux1", "aux2"}));
    // The base's own fields: variant, header block, control points as x, y.
    const linebase::HeaderItems fields = {
        {linebase::kVariantItem, row.map ? "map" : "drawing"},
        {linebase::kHeaderBlockItem, row.map ? "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf" : "a0a1a2a3a4a5a6a7"},
        {linebase::kControlPointsItem,
         row.map ? "-2.25 1.5 -4.5 3 -6.75 4.5 -9 6" : "1.5 -2.25 3 -4.5 4.5 -6.75 6 -9"}};
    if (row.metadata) {
      EXPECT_EQ(layer.metadata, fields);
    } else {
      EXPECT_TRUE(layer.metadata.empty());
      linebase::HeaderItems beside = fields;
      // The dropped line written out: line number 2, code 250, aux1 3 and aux2 4, so its place and
      // values are still on record.
      if (!row.without_points) beside.emplace_back(linebase::kLinesWithoutPointsItem, "2 250 3 4");
      const std::string side_file = (directory.Path() / row.file).string() + ".linebase";
      EXPECT_EQ(linebase::ParseHeaderFile(ReadText(side_file)), beside);
    }
    // Turns a pair as stored into x, y. In a map base the first number is the latitude, so the
    // stored 1.5, -2.25 is expected as x -2.25, y 1.5.
    const auto xy = [&](double first, double second) {
      return row.map ? std::array<double, 2>{second, first} : std::array<double, 2>{first, second};
    };
    // One feature a line: the piece line of two closed rings a MultiLineString of
    // them, the one whose last ring is open a LineString.
    std::vector<ExportedFeature> expected = {
        {1, 5, 1, 2, {{xy(1.5, -2.25), xy(3, 4), xy(5, -6)}}},
        {2, 250, 3, 4, {}},
        {3, 450, 0, 0.5, {{xy(7, 8)}}},
        {4, 451, 0, 0, {{xy(0, 0), xy(1, 0), xy(1, 1), xy(0, 0)}, {xy(5, 5), xy(6, 5), xy(5, 5)}}, true},
        {5, 452, 0, 0, {{xy(0, 0), xy(1, 0), xy(1, 1), xy(0, 0), xy(5, 5), xy(6, 5)}}},
    };
    if (!row.without_points) expected.erase(expected.begin() + 1);
    // Asserted, since the loop reads layer.features at each index of expected.
    ASSERT_EQ(layer.features.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(expected[i].line));
      const ExportedFeature& got = layer.features[i];
      EXPECT_EQ(got.line, expected[i].line);
      EXPECT_EQ(got.code, expected[i].code);
      EXPECT_EQ(got.aux1, expected[i].aux1);
      EXPECT_EQ(got.aux2, expected[i].aux2);
      // Compared exactly, without a tolerance: these coordinates are small multiples of a quarter,
      // which singles and doubles both hold without rounding.
      EXPECT_EQ(got.parts, expected[i].parts);
      EXPECT_EQ(got.multi, expected[i].multi);
    }
  }
}

// Writes three exports to one name, each leaving different companion files: a map base as a
// Shapefile, a drawing base as a Shapefile, then the map base as a GeoPackage.
TEST(GdalExport, AnExportReplacesAllFilesOfAnEarlierOne) {
  TempDirectory directory;
  testing_support::PutBase(directory.Path(), "M", CanonicalBase(true, {{5, {{40, -75}, {41, -74}}}}));
  testing_support::PutBase(directory.Path(), "D", CanonicalBase(false, {{5, {{0, 0}, {1, 1}}}}));
  const std::string shapefile = (directory.Path() / "lines.shp").string();
  ASSERT_EQ(Linebase({"export", (directory.Path() / "M").string(), shapefile}).status, 0);
  // Makes sure that there is a .prj to be removed; otherwise its absence after the second export
  // would prove nothing.
  ASSERT_TRUE(fs::exists(directory.Path() / "lines.prj"));
  const Result result = Linebase({"export", (directory.Path() / "D").string(), shapefile});
  ASSERT_EQ(result.status, 0) << result.err;
  // The drawing base brings no .prj of its own. Had the old one stayed, a GIS tool would read x, y
  // of a drawing as degrees on WGS 84.
  EXPECT_EQ(FilesIn(directory.Path()),
            (std::set<std::string>{"M.NDX", "M.LSF", "D.NDX", "D.LSF", "lines.shp", "lines.shx", "lines.dbf",
                                   "lines.shp.linebase"}));
  EXPECT_FALSE(ReadExport(shapefile).has_crs);
  // A GeoPackage under the same name keeps the fields itself: the old file beside goes.
  ASSERT_EQ(Linebase({"export", (directory.Path() / "M").string(), shapefile, "--format", "GPKG"}).status, 0);
  EXPECT_FALSE(fs::exists(directory.Path() / "lines.shp.linebase"));
  // The three are the variant, the header block and the control points, now held by the layer
  // although the file is still named lines.shp.
  EXPECT_EQ(ReadExport(shapefile).metadata.size(), 3u);
}

}  // namespace
}  // namespace linebase_test
