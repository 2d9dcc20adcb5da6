// Round trips: a base exported and imported again is the same base, byte for
// byte; a file in the export's layout imported and exported again is the
// same file.

#include <gtest/gtest.h>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

void SmallDrawing(const fs::path& directory, const std::string& name) {
  // All three kinds, a one-point and a pointless line, values near the ends
  // of the single range, and auxiliary values in the last line (which
  // reappear in bytes 12-19 of the index header).
  testing_support::PutBase(
      directory, name,
      CanonicalBase(false, {
                               {5, {{0, 0}, {1.5, -2.25}, {-3.75, 1e30}, {0.1, 1e-30}}, 1, 2},
                               {450, {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {9, 9}, {8, 9}, {9, 9}}},
                               {250, {{123.456, -98765.4}, {3.0e-38, 1.7e38}}, -1, 0.5},
                               // Values a fixed-point number field holds only when wide.
                               {-123456789, {{1, 1}}, 1e-30, 1.7e38},
                               {12, {{7, 8}}},
                               {99.5, {}},
                               {-3, {{-1, -1}, {1, 1}}, 6, -7},
                           }));
}

// Points of a map base are stored latitude first, while the exported text has longitude first, so
// this base also shows that the two swaps cancel out. Its thirteen decimals would not survive a
// passage through single precision. The pointless line stands last and has auxiliary values of its
// own.
void SmallMap(const fs::path& directory, const std::string& name) {
  testing_support::PutBase(
      directory, name,
      CanonicalBase(true, {
                              {12, {{39.1234567890123, -75.1234567890123}, {-89.9999999, 179.9999999}}, 3, 4},
                              {250, {{0.1, 0.2}}},
                              {450, {{1, 1}, {1, 2}, {2, 2}, {1, 1}}, 0, 1},
                              {5, {}, 9, 10},
                          }));
}

// The boundary case: an export without a single feature still has to be a file that import accepts
// and turns into the same base.
void EmptyDrawing(const fs::path& directory, const std::string& name) {
  testing_support::PutBase(directory, name, CanonicalBase(false, {}));
}

// The bundled sample bases, written by LineWriter.
void Sample(const fs::path& directory, const std::string&) {
  // The quotes keep a path with blanks one argument of the shell. The name passed in is ignored,
  // because the tool chooses the names of its bases itself.
  const std::string command = std::string("'") + MAKE_SAMPLE_PATH + "' '" + directory.string() + "'";
  // A failed ASSERT leaves this helper alone, not the test that called it. The test then goes on
  // and stops at its export.
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// The field base has to be a name that make really writes: the small bases take it as their
// argument, but for Sample it must be one of the names the tool uses. The field variant is the
// option import gets to know which kind of base to build.
struct RoundTrip {
  const char* name;
  void (*make)(const fs::path&, const std::string&);
  const char* base;
  const char* variant;
};

// Through the native formats and three that GDAL writes.
constexpr const char* kFormats[] = {".geojson", ".csv", ".gpkg", ".fgb", ".shp"};

TEST(RoundTrip, ExportThenImportGivesTheSameBaseByteForByte) {
  static const RoundTrip kCases[] = {
      {"small drawing base", SmallDrawing, "IN", "--drawing"},
      {"small map base", SmallMap, "IN", "--map"},
      {"drawing base without lines", EmptyDrawing, "IN", "--drawing"},
      {"sample drawing base COAST", Sample, "COAST", "--drawing"},
      {"sample map base KCOAST", Sample, "KCOAST", "--map"},
  };
  for (const RoundTrip& row : kCases) {
    for (const char* extension : kFormats) {
      // The folder is new for each pair of base and format, so neither COPY nor the side files
      // that a shapefile brings along can come from an earlier round.
      SCOPED_TRACE(std::string(row.name) + " as " + extension);
      TempDirectory directory;
      const fs::path& dir = directory.Path();
      row.make(dir, row.base);
      const std::string base = (dir / row.base).string();
      const std::string file = (dir / (std::string("lines") + extension)).string();
      const std::string copy = (dir / "COPY").string();

      // No format is named in the call: the extension of the file is the one thing that differs
      // between the rounds.
      const Result exported = Linebase({"export", base, file});
      ASSERT_EQ(exported.status, 0) << exported.err;
      const Result imported = Linebase({"import", file, copy, row.variant});
      ASSERT_EQ(imported.status, 0) << imported.err;

      // The index and the points are compared one by one, so a failure tells which of the two
      // differs.
      const BaseBytes original = testing_support::GetBase(dir, row.base);
      const BaseBytes again = testing_support::GetBase(dir, "COPY");
      EXPECT_EQ(again.index, original.index);
      EXPECT_EQ(again.points, original.points);
    }
  }
}

// The counterpart of RoundTrip: here the case is the text of a file, and the base is a stop on the
// way.
struct TextRoundTrip {
  const char* name;
  const char* variant;
  const char* extension;
  const char* text;
};

// Files laid out as export writes them, numbers in their shortest forms.
constexpr char kDrawingCsv[] = R"(# linebase drawing base IN
# header_block 0102030405060708
# control_point 1 1 2
# control_point 2 3.5 -4
# control_point 3 0 0
# control_point 4 0 0
line,code,point,x,y,aux1,aux2
1,5,1,0.1,-2.5,1,2
1,5,2,123.456,1e+30,1,2
1,5,3,1e-30,0,1,2
2,99.5,,,,0,0
3,450,1,0,0,-1.25,3
3,450,2,1,0,-1.25,3
3,450,3,0,0,-1.25,3
4,12,1,-7,8,0,0
)";

// The header block of a map base has 32 hexadecimal digits, which are 16 bytes, against 8 bytes
// for a drawing base. Its bytes and the control points are not all zero, so an import that dropped
// them would be noticed.
constexpr char kMapCsv[] = R"(# linebase map base IN
# header_block 000102030405060708090a0b0c0d0e0f
# control_point 1 -75.5 39.25
# control_point 2 0 0
# control_point 3 0 0
# control_point 4 0.1 -0.2
line,code,point,longitude,latitude,aux1,aux2
1,12,1,-75.1234567890123,39.1234567890123,0,0
1,12,2,179.999999999999,-89.9999999999999,0,0
2,250,1,0.1,0.2,7,8
)";

constexpr char kDrawingGeoJson[] = R"({"type":"FeatureCollection",
"linebase":{"variant":"drawing","base":"BASE","header_block":"0102030405060708","control_points":[[1,2],[3.5,-4],[0,0],[0,0]]},
"features":[
{"type":"Feature","id":1,"properties":{"line":1,"code":5,"aux1":1,"aux2":2},"geometry":{"type":"LineString","coordinates":[[0.1,-2.5],[123.456,1e+30],[1e-30,0]]}},
{"type":"Feature","id":2,"properties":{"line":2,"code":99.5,"aux1":0,"aux2":0},"geometry":null},
{"type":"Feature","id":3,"properties":{"line":3,"code":12,"aux1":-1.25,"aux2":3},"geometry":{"type":"Point","coordinates":[-7,8]}},
{"type":"Feature","id":4,"properties":{"line":4,"code":450,"aux1":0,"aux2":0},"geometry":{"type":"MultiLineString","coordinates":[[[0,0],[1,0],[1,1],[0,0]],[[5,5],[6,5],[5,5]]]}},
{"type":"Feature","id":5,"properties":{"line":5,"code":451,"aux1":0,"aux2":0},"geometry":{"type":"LineString","coordinates":[[0,0],[1,0],[1,1],[0,0],[5,5],[6,5]]}}
]}
)";

constexpr char kMapGeoJson[] = R"({"type":"FeatureCollection",
"linebase":{"variant":"map","base":"BASE","header_block":"000102030405060708090a0b0c0d0e0f","control_points":[[-75.5,39.25],[0,0],[0,0],[0.1,-0.2]]},
"features":[
{"type":"Feature","id":1,"properties":{"line":1,"code":12,"aux1":0,"aux2":0},"geometry":{"type":"LineString","coordinates":[[-75.1234567890123,39.1234567890123],[179.999999999999,-89.9999999999999]]}},
{"type":"Feature","id":2,"properties":{"line":2,"code":250,"aux1":7,"aux2":8},"geometry":{"type":"Point","coordinates":[0.1,0.2]}}
]}
)";

// Past the first comment line (it names the base).
std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

TEST(RoundTrip, ImportThenExportGivesTheSameFile) {
  static const TextRoundTrip kCases[] = {
      {"drawing CSV", "--drawing", ".csv", kDrawingCsv},
      {"map CSV", "--map", ".csv", kMapCsv},
      {"drawing GeoJSON", "--drawing", ".geojson", kDrawingGeoJson},
      {"map GeoJSON", "--map", ".geojson", kMapGeoJson},
  };
  for (const TextRoundTrip& row : kCases) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    const fs::path in = directory.Path() / (std::string("in") + row.extension);
    const fs::path out = directory.Path() / (std::string("out") + row.extension);
    const std::string base = (directory.Path() / "BASE").string();
    testing_support::WriteText(in, row.text);

    const Result imported = Linebase({"import", in.string(), base, row.variant});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const Result exported = Linebase({"export", base, out.string()});
    ASSERT_EQ(exported.status, 0) << exported.err;

    const std::string written = ReadText(out);
    if (std::string(row.extension) == ".csv") {
      EXPECT_EQ(WithoutFirstLine(written), WithoutFirstLine(row.text));
    } else {
      // The numbers themselves, and the base by its name (not the path it was
      // given by); a piece line's closed rings a MultiLineString, one whose
      // last ring is open a LineString.
      EXPECT_EQ(written, row.text);
    }
  }
}

}  // namespace
}  // namespace linebase_test
