// Import on files held in memory: the lines that geometries of several parts
// give (a line a part, or for a piece code one line of closed rings, as the
// filters thin it), what import says of them, the CSV layouts (one line
// without a line column, fields separated by semicolons or tabs), and the
// positions a map base refuses.

#include <gtest/gtest.h>

#include <streambuf>

#include "linebase/formats/import.h"
#include "linebase_support.h"
#include "platform/memory_files.h"

namespace linebase_test {
namespace {

using platform::MemoryFileSystem;

// One import that must succeed. The test builds the command from file, text and options, then
// checks the stored base against map and expected and the printed text against report, so a new
// row needs no code of its own.
struct ImportRow {
  const char* name;
  const char* file;  // its extension tells the reader
  const char* text;
  // Appended after the file and the base name, so an option that takes a value needs two entries,
  // as in "--code", "450".
  std::vector<std::string> options;
  // Must agree with --map or --drawing in options: nothing derives one from the other, and the
  // check of the base relies on this value.
  bool map;
  // A map base stores latitude first, so the GeoJSON position [-75,39] is written here as {39,
  // -75}. The numbers after the points are aux1 and aux2, as in the row that ends in 3, 4.
  std::vector<TestLine> expected;  // points as stored
  // Only the text that comes before the closing line of the import, which the test adds itself. It
  // is empty where no geometry of several parts was read.
  const char* report;              // on standard output
};

constexpr char kWholeParts[] =
    "in.geojson: 2 parts of 1 MultiLineString or polygon became 2 lines, a line a part\n";

// The code decides the layout: parts of codes 400, 450, 451 and 499 are joined into one line of
// closed rings, while 5 and 250 give a line a part. In the row of code 499 the first part gets
// (0,0) again and has 4 points, the empty part adds none, (7,7) is doubled to 2, and the closed
// part keeps its 3, so the line has 9 points. The report still counts 4 parts, and 2 closed ones,
// since the doubled point counts as a closing.
const std::vector<ImportRow>& ImportRows() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // for the loop of the test.
  static const std::vector<ImportRow> rows = {
      {"MultiLineString of a whole-line code: a line a part",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":5},"geometry":{"type":"MultiLineString","coordinates":[
           [[0,0],[1,0],[1,1]],[[5,5],[6,5]]]}})",
       {"--drawing"},
       false,
       {{5, {{0, 0}, {1, 0}, {1, 1}}}, {5, {{5, 5}, {6, 5}}}},
       kWholeParts},
      {"MultiLineString of a piece code: one line of its closed rings in order",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":450,"aux1":3,"aux2":4},"geometry":{"type":"MultiLineString",
           "coordinates":[[[0,0],[1,0],[1,1],[0,0]],[[5,5],[6,5],[6,6],[5,5]]]}})",
       {"--drawing"},
       false,
       {{450, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}}, 3, 4}},
       "in.geojson: 2 parts of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a "
       "line a "
       "geometry\n"},
      {"piece code: open parts closed, a one-point part doubled, an empty part adds nothing",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":499},"geometry":{"type":"MultiLineString","coordinates":[
           [[0,0],[1,0],[1,1]],[],[[7,7]],[[2,2],[3,2],[2,2]]]}})",
       {"--drawing"},
       false,
       {{499, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {7, 7}, {7, 7}, {2, 2}, {3, 2}, {2, 2}}}},
       "in.geojson: 4 parts of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a "
       "line a "
       "geometry (2 open parts closed by repeating their first point)\n"},
      {"Polygon of a piece code: its outer ring and holes, one line; rings left open are closed",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":400},"geometry":{"type":"Polygon","coordinates":[
           [[0,0],[10,0],[10,10],[0,10]],[[2,2],[3,2],[3,3],[2,2]]]}})",
       {"--drawing"},
       false,
       {{400, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 2}, {3, 2}, {3, 3}, {2, 2}}}},
       "in.geojson: 2 parts of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a "
       "line a "
       "geometry (1 open part closed by repeating its first point)\n"},
      {"MultiPolygons: a piece code one line of all rings, a copied code a line a ring",
       "in.geojson",
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":451},"geometry":{"type":"MultiPolygon","coordinates":[
             [[[0,0],[1,0],[1,1],[0,0]],[[0.25,0.25],[0.5,0.25],[0.5,0.5],[0.25,0.25]]],[[[5,5],[6,5],[6,6],[5,5]]]]}},
           {"type":"Feature","properties":{"code":250},"geometry":{"type":"MultiPolygon","coordinates":[
             [[[0,0],[1,0],[1,1],[0,0]]],[[[5,5],[6,5],[6,6],[5,5]]]]}}]})",
       {"--drawing"},
       false,
       {{451,
         {{0, 0},
          {1, 0},
          {1, 1},
          {0, 0},
          {0.25, 0.25},
          {0.5, 0.25},
          {0.5, 0.5},
          {0.25, 0.25},
          {5, 5},
          {6, 5},
          {6, 6},
          {5, 5}}},
        {250, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
        {250, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}}},
       "in.geojson: 2 parts of 1 MultiLineString or polygon became 2 lines, a line a part\n"
       "in.geojson: 3 parts of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a "
       "line a "
       "geometry\n"},
      {"the kind follows the code as taken: --code 450 for a feature without one",
       "in.geojson",
       R"({"type":"MultiLineString","coordinates":[[[0,0],[1,0],[0,0]],[[5,5],[6,5],[5,5]]]})",
       {"--drawing", "--code", "450"},
       false,
       {{450, {{0, 0}, {1, 0}, {0, 0}, {5, 5}, {6, 5}, {5, 5}}}},
       "in.geojson: 2 parts of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a "
       "line a "
       "geometry\n"},
      {"an empty MultiLineString of a piece code: a line without points",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":450},"geometry":{"type":"MultiLineString","coordinates":[]}})",
       {"--drawing"},
       false,
       {{450, {}}},
       "in.geojson: 0 parts of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a "
       "line a "
       "geometry\n"},
      {"map base: a ring closed in the stored order, latitude first",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":450},"geometry":{"type":"Polygon","coordinates":[
           [[-75,39],[-74,39],[-74,40]]]}})",
       {"--map"},
       true,
       {{450, {{39, -75}, {39, -74}, {40, -74}, {39, -75}}}},
       "in.geojson: 1 part of 1 MultiLineString or polygon of piece codes became 1 line of closed rings, a "
       "line a "
       "geometry (1 open part closed by repeating its first point)\n"},
      {"map base: the poles and longitudes of 360 east and west are positions",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":5},"geometry":{"type":"LineString","coordinates":[
           [-360,90],[360,-90],[-190.5,65.25]]}})",
       {"--map"},
       true,
       {{5, {{90, -360}, {-90, 360}, {65.25, -190.5}}}},
       ""},
      {"drawing base: x, y far beyond any degree",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":5},"geometry":{"type":"LineString","coordinates":[[5000,-9000],[0,1]]}})",
       {"--drawing"},
       false,
       {{5, {{5000, -9000}, {0, 1}}}},
       ""},
      {"CSV without a line column: one line",
       "in.csv",
       "code,x,y\n5,0,0\n5,1,1\n5,2,0\n",
       {"--drawing"},
       false,
       {{5, {{0, 0}, {1, 1}, {2, 0}}}},
       ""},
      {"CSV with neither a line nor a code column: one line of --code",
       "in.csv",
       "x,y\n0,0\n1,1\n",
       {"--drawing", "--code", "7"},
       false,
       {{7, {{0, 0}, {1, 1}}}},
       ""},
      {"CSV without a line column, its points numbered",
       "in.csv",
       "point,lon,lat,aux1\n1,-75.5,39\n2,-75,39.5\n",
       {"--map", "--code", "12"},
       true,
       {{12, {{39, -75.5}, {39.5, -75}}}},
       ""},
      {"CSV separated by semicolons",
       "in.csv",
       "line;code;x;y\n1;5;0.5;1\n1;5;2;3\n2;12;4;5\n",
       {"--drawing"},
       false,
       {{5, {{0.5, 1}, {2, 3}}}, {12, {{4, 5}}}},
       ""},
      {"CSV separated by tabs, the most fields telling, a field holding commas",
       "in.csv",
       "line\tcode\tname, of line\tx\ty\n1\t5\ta, b\t0\t0\n1\t5\ta, b\t1\t1\n",
       {"--drawing"},
       false,
       {{5, {{0, 0}, {1, 1}}}},
       ""},
      {"CSV of a map base separated by semicolons, quoted fields",
       "in.csv",
       "\"line\";\"longitude\";\"latitude\";\"code\"\n\"a;b\";-75.25;39.5;5\n\"a;b\";-75.125;39.75;5\n",
       {"--map"},
       true,
       {{5, {{39.5, -75.25}, {39.75, -75.125}}}},
       ""},
  };
  return rows;
}

// linebase import FILE BASE OPTIONS, the file holding the text.
Result ImportIn(MemoryFileSystem& files, const std::string& file, const std::string& text,
                const std::vector<std::string>& options) {
  // The input has to be in place before the command runs, since the command finds it by name in
  // the same file system.
  files.PutText(file, text);
  // The base is always called BASE; the tests look for BASE.NDX and BASE.LSF and expect that name
  // in the messages.
  std::vector<std::string> arguments = {"import", file, "BASE"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  // The command works on the caller's file system, passed by reference, so the caller can look at
  // what was written after it returns.
  return LinebaseIn(files, arguments);
}

// Checks each row in full: status, both output streams, the bytes of the base and the list of
// files left behind.
TEST(ImportInMemory, GeometriesOfPartsAndCsvLayoutsGiveTheirLines) {
  for (const ImportRow& row : ImportRows()) {
    SCOPED_TRACE(row.name);
    // A new file system for each row, so that the list of names at the end holds nothing from the
    // row before.
    MemoryFileSystem files;
    const Result result = ImportIn(files, row.file, row.text, row.options);
    // A failure here leaves the whole test, not just this row, because the later checks would look
    // at a base that was never finished. The error text is printed with it.
    ASSERT_EQ(result.status, 0) << result.err;
    // No row gives a header block or control points, so the notice about them is expected each
    // time, and nothing besides it.
    EXPECT_EQ(result.err, HeaderNotGiven(row.file, "BASE"));
    // The comparison is of the whole output, so the order counts too: first what became of the
    // parts, then the line that sums up the import.
    EXPECT_EQ(result.out, row.report + ImportedLine("BASE", row.file, row.expected));
    ExpectImportedBase(files.Get("BASE.NDX"), files.Get("BASE.LSF"), row.map, row.expected);
    // The list is in byte order, where capitals come before small letters. A temporary file left
    // by the import would make it longer and fail the check.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"BASE.LSF", "BASE.NDX", row.file}));
  }
}

// One import that must fail, run the same way as an ImportRow but checked only for its message and
// for leaving no files.
struct RefusalRow {
  const char* name;
  const char* file;
  const char* text;
  std::vector<std::string> options;
  // A std::string rather than a pointer, because NotAPosition puts some of the messages together
  // at run time.
  std::string message;  // the whole of standard error
};

constexpr char kNotDegrees[] =
    "; a map base holds latitude and longitude in degrees (x, y of a drawing go into a drawing base: "
    "--drawing)\n";

// Wraps the place and the fault in what all refused positions share: "linebase: " in front, and
// behind it the hint about drawing bases with the line end. The argument therefore has neither a
// full stop nor a line end.
std::string NotAPosition(const std::string& where_and_fault) {
  return "linebase: " + where_and_fault + kNotDegrees;
}

const std::vector<RefusalRow>& RefusalRows() {
  static const std::vector<RefusalRow> rows = {
      {"a latitude beyond 90, named by feature and point",
       "in.geojson",
       R"({"type":"FeatureCollection","features":[
           {"type":"Feature","properties":{"code":5},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}},
           {"type":"Feature","properties":{"code":5},"geometry":{"type":"LineString","coordinates":[[0,0],[10,95]]}}]})",
       {"--map"},
       NotAPosition("feature 2, point 2: latitude 95 lies beyond 90 degrees north or south")},
      {"a longitude beyond 360 in a part of a piece code",
       "in.geojson",
       R"({"type":"Feature","properties":{"code":450},"geometry":{"type":"MultiLineString","coordinates":[
           [[0,0],[1,0],[0,0]],[[-361,5],[1,5],[-361,5]]]}})",
       {"--map"},
       NotAPosition("the feature of in.geojson, part 2, point 1: longitude -361 lies beyond 360 degrees east "
                    "or west")},
      {"a latitude beyond 90 in a ring of a whole-line code",
       "in.geojson",
       R"({"type":"Polygon","coordinates":[[[0,0],[1,-90.5],[0,0]]]})",
       {"--map", "--code", "12"},
       NotAPosition("the geometry of in.geojson, part 1, point 2: latitude -90.5 lies beyond 90 degrees "
                    "north or south")},
      {"x, y of a drawing in CSV",
       "in.csv",
       "line,code,x,y\n1,5,0,0\n3,5,1,1\n3,5,5000,45\n",
       {"--map"},
       NotAPosition(
           "in.csv line 3 (from row 3), point 2: longitude 5000 lies beyond 360 degrees east or west")},
      {"a CSV without a line column",
       "in.csv",
       "lat,lon\n45,10\n-91,10\n",
       {"--map", "--code", "5"},
       NotAPosition(
           "in.csv (one line: no \"line\" column; from row 2), point 2: latitude -91 lies beyond 90 degrees "
           "north or south")},
      {"a decimal comma in a file separated by semicolons",
       "in.csv",
       "line;code;x;y\n1;5;0,5;1\n",
       {"--drawing"},
       "linebase: in.csv row 2: coordinate \"0,5\" is not a number (the fields are separated by semicolons: "
       "write "
       "numbers with a decimal point)\n"},
      {"a separator that is none of the three",
       "in.csv",
       "line|code|x|y\n1|5|0|0\n",
       {"--drawing"},
       "linebase: in.csv row 1: no coordinate columns (x and y, or longitude and latitude) among its 1 field "
       "separated by commas\n"},
      {"no code column and no --code, separated by tabs",
       "in.csv",
       "x\ty\n0\t0\n",
       {"--drawing"},
       "linebase: in.csv row 1: no \"code\" column among its 2 fields separated by tabs (name it with "
       "--code-field, "
       "or give --code N)\n"},
      {"no line column: the rows of one line may not leave out its code",
       "in.csv",
       "code,x,y\n,0,0\n",
       {"--drawing"},
       "linebase: in.csv row 2: the line has no code (give --code N for lines without one)\n"},
  };
  return rows;
}

// In some rows good points precede the fault, such as the whole first feature before latitude 95,
// so the import must also drop what it had already taken.
TEST(ImportInMemory, RefusalsNameWhereAndWriteNothing) {
  for (const RefusalRow& row : RefusalRows()) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem files;
    const Result result = ImportIn(files, row.file, row.text, row.options);
    // Not fatal, so a wrong status still lets the message and the files be compared.
    EXPECT_EQ(result.status, 1);
    // Equality with the whole of standard error also shows that the notice about a missing header
    // block is not printed when the import is refused.
    EXPECT_EQ(result.err, row.message);
    EXPECT_EQ(result.out, "");
    // Only the input may remain: no index, no points file and no temporary file.
    EXPECT_EQ(files.Names(), std::vector<std::string>{row.file});
  }
}

// A document that opens more arrays than an int counts (3 * 2^30 of them,
// made as they are read): the reading stops at the bound of the nesting,
// having read a few kilobytes, where it ran out of memory or freed a garbage
// pointer once the count overflowed.
class DeepNesting : public std::streambuf {
 public:
  explicit DeepNesting(std::string head) : head_(std::move(head)) {}
  // Counts characters when a chunk is handed out, not when they are read, so it is an upper bound
  // of what the reader consumed.
  std::uint64_t Served() const { return served_; }

 protected:
  // The stream calls this when the current chunk is used up. The head goes out first as one chunk,
  // then chunks of 4096 brackets, so memory use stays at one chunk however long the document is.
  int_type underflow() override {
    if (served_ >= kBrackets + head_.size()) return traits_type::eof();
    // True only at the first call, because the head is served whole and served_ then equals its
    // size.
    if (served_ < head_.size()) {
      chunk_ = head_;
    } else {
      chunk_.assign(4096, '[');
    }
    // The size is added before the chunk is read, which lets the next call tell where it stands
    // from served_ alone.
    served_ += chunk_.size();
    // Must follow the change of chunk_, whose characters may have moved; the old pointers would no
    // longer be valid.
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    // Returns the first character without consuming it, as underflow must. to_int_type keeps a
    // character from being taken for the end of file.
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  // 3221225472, above the 2147483647 that a 32-bit int can hold. It is a multiple of 4096, so the
  // last chunk ends exactly at the bound.
  static constexpr std::uint64_t kBrackets = 3ull << 30;
  std::string head_;
  std::string chunk_;
  std::uint64_t served_ = 0;
};

// Calls the reader directly on a stream, since a file system in memory would have to hold the
// whole document of 3 GiB.
TEST(ImportInMemory, NestingBeyondAnyGeoJsonIsRefusedAtItsBoundQuickly) {
  // A complete first feature and the start of a second, so that a fault inside the second must be
  // reported as "feature 2".
  const std::string feature =
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"code":5},"geometry":null},)"
      R"({"type":"Feature",)";
  // Three places where a value may nest: a property, the coordinates, and a member of the
  // collection itself. The last lies outside the features, so its message names only the document.
  const struct {
    const char* where;
    std::string head;
    const char* message;
  } kRows[] = {
      {"a property", feature + R"("properties":{"code":5,"x":)",
       "feature 2 of deep.geojson: objects and arrays nested deeper than 10000"},
      {"coordinates", feature + R"("properties":{"code":5},"geometry":{"type":"LineString","coordinates":)",
       "feature 2 of deep.geojson: objects and arrays nested deeper than 10000"},
      {"a member of the collection", R"({"type":"FeatureCollection","extent":)",
       "deep.geojson: objects and arrays nested deeper than 10000"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.where);
    MemoryFileSystem files;
    linebase::BaseBuilder<float> builder(files, "OUT", false);
    linebase::ImportOptions options;
    linebase::ImportReport report;
    // Declared before the stream that reads from it, because std::istream keeps only a pointer to
    // the buffer.
    DeepNesting document(row.head);
    std::istream in(&document);
    try {
      linebase::ReadGeoJson<float>(in, "deep.geojson", options, builder, report);
      // Reached only if the reader returns without throwing, which would mean that it took the
      // nesting as valid.
      ADD_FAILURE() << "read to its end";
    } catch (const linebase::Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), row.message);
    }
    // The bound of 10000 levels is reached within three chunks of brackets, 12288 characters. The
    // margin of 20000 leaves room for one more chunk read ahead (16384) but not for a fifth
    // (20480).
    EXPECT_LT(document.Served(), row.head.size() + 20000);
  }
}

}  // namespace
}  // namespace linebase_test
