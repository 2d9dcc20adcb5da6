// Errors: bad input of every kind ends with status 1 and a message that
// names the fault, and leaves no file behind (no half base, no temporary
// file, nothing created by reading).

#include <gtest/gtest.h>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

// One row of the table that the two table tests run. The rows fill it by position, so the order of
// these members is part of every row: a member added or moved here shifts the meaning of all of
// them. A row added to the table is run by both tests, so its message must name the fault and also
// keep control bytes out.
struct ErrorCase {
  // Shown by SCOPED_TRACE when a row fails and compared with nothing. It points at a string
  // literal, so it needs no owner.
  const char* name;
  // Pairs of file name and content. The content is a std::string, so it can hold NUL bytes when
  // built with a count, as the 20 zero bytes of ODD.NDX are; a plain literal would end at its
  // first NUL. An empty list leaves the folder empty, which is the point of the row whose input
  // does not exist.
  std::vector<std::pair<std::string, std::string>> files;  // written before the run
  // The mark counts as such only at the start of an argument; options such as "--drawing" and
  // values such as "5-2" pass unchanged.
  std::vector<std::string> arguments;                      // "@NAME" is NAME in the folder
  // Here the mark is replaced wherever it stands, not just at the start, so an expected message
  // cannot contain a literal '@'. It need only be a part of what is printed, long enough to tell
  // this fault from its neighbours.
  std::string message;                                     // held by the message; "@NAME" as above
};

// The %s is a plain marker that SecondGeometry replaces; no printf function sees this text. Both
// features carry the code 5, so the geometry put in is the only thing that can be wrong with the
// second one. The line breaks of the raw string are ordinary white space to JSON.
constexpr char kTwoFeatures[] = R"({"type":"FeatureCollection","features":[
  {"type":"Feature","properties":{"code":5},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}},
  {"type":"Feature","properties":{"code":5},"geometry":%s}]})";

// A collection whose first feature is sound, so that the failure comes
// after a line has been written.
std::string SecondGeometry(const std::string& geometry) {
  // A copy, so that the marker is still in the constant for the next row.
  std::string text = kTwoFeatures;
  // Replaces the two characters of the marker and nothing else; the text put in is neither checked
  // nor escaped, which lets rows break the JSON on purpose. With {"type": as the argument, the
  // second feature ends in "geometry":{"type":}]} and the fault is one of syntax. If the marker
  // were lost from the constant, find would give npos and replace would throw std::out_of_range.
  text.replace(text.find("%s"), 2, geometry);
  return text;
}

// Built from the range and not from a C string, so zero bytes in a base file are kept and the
// length stays that of the input.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Builds the table that both table tests walk. In the expected messages CSV rows count from 1 with
// the header as row 1, so the second data row is "row 3"; features also count from 1, so a fault
// put in by SecondGeometry is told of "feature 2". A bare Feature or geometry has no number and is
// named by its file alone.
const std::vector<ErrorCase>& Cases() {
  // Bases without lines: a drawing base D and a map base M.
  const BaseBytes drawing = CanonicalBase(false, {});
  // The flag picks the variant: true for map, false for drawing. The two bases are otherwise asked
  // for alike, so the compare row differs in nothing but the variant.
  const BaseBytes map = CanonicalBase(true, {});
  // A base is two files with one stem, and the commands are given the stem, "@D". Rows that test
  // an option or a range write both files, so that a missing base cannot be the reason for the
  // refusal.
  const std::pair<std::string, std::string> d_index{"D.NDX", Text(drawing.index)};
  const std::pair<std::string, std::string> d_points{"D.LSF", Text(drawing.points)};
  // The map base serves the compare row alone.
  const std::pair<std::string, std::string> m_index{"M.NDX", Text(map.index)};
  const std::pair<std::string, std::string> m_points{"M.LSF", Text(map.points)};
  // Numbers are chosen to fail at one step each. A point file of 21 bytes leaves 5 over by 8 and
  // by 16. 1e39 is beyond an IEEE single (about 3.4e38), while 2e38 fits one but not an MBF
  // single, which ends near 1.7e38; hence two different messages. 1e300 fits a double but not an
  // MBF double, whose exponent is no wider than the single's. 1e400 is beyond a double too. The
  // nesting of 20000 is well past the limit of 10000.
  static const std::vector<ErrorCase> cases = {
      {"point file of a length no variant has",
       {{"ODD.NDX", std::string(20, '\0')}, {"ODD.LSF", std::string(21, 'x')}},
       {"info", "@ODD"},
       "not a whole number of 8-byte (drawing) or 16-byte (map) point records"},
      {"a GeometryCollection",
       {{"in.geojson", SecondGeometry(R"({"type":"GeometryCollection","geometries":[]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "GeometryCollection cannot be taken"},
      {"a MultiPoint",
       {{"in.geojson", SecondGeometry(R"({"type":"MultiPoint","coordinates":[[0,0]]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "MultiPoint geometry cannot be taken"},
      {"an unknown geometry type",
       {{"in.geojson", SecondGeometry(R"({"type":"Curve","coordinates":[[0,0]]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "type \"Curve\" cannot be taken"},
      {"a coordinate beyond the single range",
       {{"in.geojson", SecondGeometry(R"({"type":"LineString","coordinates":[[0,0],[1e39,0]]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "coordinate 1e39 is too large"},
      {"a single that MBF cannot hold",
       {{"in.geojson", SecondGeometry(R"({"type":"LineString","coordinates":[[0,0],[2e38,0]]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "cannot be stored as an MBF single"},
      {"a double that MBF cannot hold",
       {{"in.geojson", SecondGeometry(R"({"type":"LineString","coordinates":[[0,0],[1,1e300]]})")}},
       {"import", "@in.geojson", "@OUT", "--map"},
       "cannot be stored as an MBF double"},
      {"NaN in CSV",
       {{"in.csv", "line,code,x,y\n1,5,0,0\n1,5,nan,1\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "cannot be stored as an MBF single"},
      {"text for a CSV coordinate",
       {{"in.csv", "line,code,x,y\n1,5,0,0\n1,5,east,1\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "row 3: coordinate \"east\" is not a number"},
      {"CSV points out of order",
       {{"in.csv", "line,code,point,x,y\n1,5,1,0,0\n1,5,3,1,1\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "point \"3\" of line 1 where point 2 was due"},
      {"CSV without coordinate columns",
       {{"in.csv", "line,code,east,north\n1,5,0,0\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "no coordinate columns"},
      {"a code too large for a single",
       {{"in.geojson", R"({"type":"Feature","properties":{"code":1e39},"geometry":null})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "too large for an MBF single"},
      {"a position of one number",
       {{"in.geojson", SecondGeometry(R"({"type":"LineString","coordinates":[[0]]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "a position needs two numbers"},
      {"coordinates nested as a polygon's in a LineString",
       {{"in.geojson", SecondGeometry(R"({"type":"LineString","coordinates":[[[0,0],[1,1]]]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "do not nest as a LineString's do"},
      {"not JSON",
       {{"in.geojson", SecondGeometry("{\"type\":")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "is not valid JSON"},
      {"an empty file",
       {{"in.geojson", ""}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "is not valid JSON"},
      {"JSON that is no GeoJSON",
       {{"in.geojson", R"({"name":"x"})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "has no \"type\""},
      {"a feature without a code",
       {{"in.geojson", R"({"type":"Feature","properties":{"kind":5},"geometry":null})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "has no property \"code\""},
      // GeoJSON is read as a stream: a fault is told where it comes, before
      // a fault of the JSON after it, and named by the feature it is in.
      {"a \"features\" object, told before the JSON fault in it",
       {{"in.geojson", R"({"type":"FeatureCollection","features":{"a":[}})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "\"features\" is an object, not an array of features"},
      {"an object in coordinates, told before the JSON fault after it",
       {{"in.geojson",
         R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"coordinates":[[0,0],{"x":)"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "coordinates hold an object, not numbers"},
      {"the features before the linebase member after them",
       {{"in.geojson", R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"code":5},
          "geometry":{"type":"Curve"}}],"linebase":{"variant":"map"}})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "feature 1: a geometry of type \"Curve\" cannot be taken"},
      {"a geometry that is an array",
       {{"in.geojson", SecondGeometry("[[0,0],[1,1]]")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "feature 2 has no geometry"},
      {"a feature that is no object",
       {{"in.geojson",
         R"({"type":"FeatureCollection","features":[{"properties":{"code":5},"geometry":null},[1]]})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "in.geojson is not an object"},
      {"a coordinate too large, told by its text",
       {{"in.geojson", SecondGeometry(R"({"type":"LineString","coordinates":[[0,0],[1E39,0]]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "coordinate 1E39 is too large for a line data base"},
      {"a bare geometry's fault, named by the file",
       {{"in.geojson", R"({"type":"LineString","coordinates":[[0,0],[1,[2]]]})"}},
       {"import", "@in.geojson", "@OUT", "--drawing", "--code", "5"},
       "in.geojson: a position holds an array, not only numbers"},
      {"control points of the wrong count",
       {{"in.geojson",
         R"({"type":"FeatureCollection","linebase":{"control_points":[[1,2]]},"features":[]})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "in.geojson: linebase.control_points must be four positions [x, y]"},
      {"a fault in the control points",
       {{"in.geojson",
         R"({"type":"FeatureCollection","linebase":{"control_points":[[1],[2,3]]},"features":[]})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "in.geojson: linebase.control_points: a position needs two numbers"},
      {"a code that is text but no number",
       {{"in.geojson", R"({"type":"Feature","properties":{"code":"abc"},"geometry":null})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       ": property \"code\" is not a number (\"abc\")"},
      {"a map export imported as a drawing base",
       {{"in.geojson", R"({"type":"FeatureCollection","linebase":{"variant":"map"},"features":[]})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "exported from a map base: import it with --map"},
      {"import without a variant",
       {{"in.csv", "line,code,x,y\n"}},
       {"import", "@in.csv", "@OUT"},
       "needs --map"},
      {"import onto an existing base",
       {{"in.csv", "line,code,x,y\n"}, {"OUT.NDX", ""}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "OUT.NDX exists; give --overwrite"},
      {"an input that does not exist", {}, {"import", "@none.csv", "@OUT", "--drawing"}, "cannot open"},
      {"an input of unknown kind",
       {{"in.txt", ""}},
       {"import", "@in.txt", "@OUT", "--drawing"},
       "name it .geojson"},
      {"a wrong header block",
       {{"in.csv", "line,code,x,y\n"}},
       {"import", "@in.csv", "@OUT", "--drawing", "--header-block", "0102"},
       "--header-block needs 16 hex digits"},
      {"an export of unknown kind",
       {d_index, d_points},
       {"export", "@D", "@out.unknown"},
       "name it .geojson, .csv or .svg"},
      {"compare of a drawing and a map base",
       {d_index, d_points, m_index, m_points},
       {"compare", "@D", "@M"},
       "compare takes two bases of one variant"},
      {"a backwards line range", {d_index, d_points}, {"dump", "@D", "--lines", "5-2"}, "--lines takes A-B"},
      {"an unknown command", {}, {"convert", "x"}, "no command convert"},
      {"an unknown option", {}, {"info", "@D", "--verbose"}, "unknown option --verbose for info"},
      {"too many arguments", {}, {"info", "@A", "@B"}, "usage: linebase info BASE"},
      {"an option without its value",
       {d_index, d_points},
       {"dump", "@D", "--lines"},
       "--lines needs a value"},
      {"a flag given a value",
       {{"in.csv", "line,code,x,y\n"}},
       {"import", "@in.csv", "@OUT", "--drawing", "--overwrite=yes"},
       "--overwrite takes no value"},
      {"both variants",
       {d_index, d_points},
       {"info", "@D", "--map", "--drawing"},
       "give --map or --drawing, not both"},
      {"a short option",
       {d_index, d_points},
       {"info", "@D", "-m"},
       "unknown option -m for info; see linebase info --help"},
      {"an option before the command", {d_index, d_points}, {"--map", "info", "@D"}, "no command --map"},
      {"help for an unknown command", {}, {"help", "convert"}, "no command convert; see linebase --help"},
      // A fault the reading would have passed over, or taken in a way the
      // file does not say.
      {"a CSV data row that starts with '#'",
       {{"in.csv", "line,code,x,y\n1,5,0,0\n#2,5,1,1\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "in.csv row 3: a row that starts with '#' after the header row"},
      {"a CSV column given twice",
       {{"in.csv", "line,code,x,y,X\n1,5,0,0,9\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "in.csv row 1: columns 3 (\"x\") and 5 (\"x\") both give x (longitude); keep one"},
      {"two CSV columns of one coordinate",
       {{"in.csv", "lat,line,code,x,latitude\n1,1,5,0,9\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "in.csv row 1: columns 1 (\"lat\") and 5 (\"latitude\") both give y (latitude); keep one"},
      {"a CSV quoted field that is never closed",
       {{"in.csv", "line,code,x,y,note\n1,5,0,0,\"open\n1,5,1,1,x\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "in.csv row 2: a quoted field of this row is not closed before the end of the file"},
      {"a GeoJSON number beyond a double, named by its feature",
       {{"in.geojson", SecondGeometry(R"({"type":"LineString","coordinates":[[0,0],[1e400,0]]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "feature 2 of @in.geojson: coordinate 1e400 is too large for a line data base"},
      {"a GeoJSON code beyond a double, named by its feature",
       {{"in.geojson",
         R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"code":-1e400},"geometry":null}]})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "feature 1 of @in.geojson: the number -1e400 is too large to be read"},
      {"a GeoJSON fault of syntax, named by its feature",
       {{"in.geojson", SecondGeometry(R"({"type":"LineString","coordinates":[[0,0],[1,0]]] })")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "feature 2 of @in.geojson is not valid JSON: "},
      {"a Feature whose type is given twice",
       {{"in.geojson",
         R"({"type":"Feature","properties":{"code":5},"type":"FeatureCollection","geometry":null})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "@in.geojson: \"type\" is given twice in one object"},
      {"a geometry whose coordinates are given twice",
       {{"in.geojson",
         SecondGeometry(R"({"type":"LineString","coordinates":[[0,0],[1,0]],"coordinates":[]})")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "feature 2 of @in.geojson: \"coordinates\" is given twice in one object"},
      {"a feature whose geometry is given twice",
       {{"in.geojson",
         R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"code":5},"geometry":null,"geometry":{"type":"Point","coordinates":[0,0]}}]})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "feature 1 of @in.geojson: \"geometry\" is given twice in one object"},
      {"GeoJSON nested deeper than 10000, in a property",
       {{"in.geojson", "{\"type\":\"Feature\",\"properties\":{\"code\":5,\"x\":" + std::string(20000, '[') +
                           std::string(20000, ']') + "},\"geometry\":null}"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "@in.geojson: objects and arrays nested deeper than 10000"},
      {"GeoJSON nested deeper than 10000, in coordinates",
       {{"in.geojson", SecondGeometry("{\"type\":\"LineString\",\"coordinates\":" + std::string(20000, '[') +
                                      std::string(20000, ']') + "}")}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "feature 2 of @in.geojson: objects and arrays nested deeper than 10000"},
      // Input text in a message: its control bytes shown as escapes, a NUL
      // among them, so that the message reaches its end.
      {"a CSV field holding a terminal title sequence",
       {{"in.csv", "line,code,x,y\n1,5,0,0\n1,5,\"\033]0;owned\007\",1\n"}},
       {"import", "@in.csv", "@OUT", "--drawing"},
       "row 3: coordinate \"\\x1b]0;owned\\x07\" is not a number"},
      {"a GeoJSON property holding a screen clear and a NUL",
       {{"in.geojson", R"({"type":"Feature","properties":{"code":"\u001b[2J\u0000x"},"geometry":null})"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       ": property \"code\" is not a number (\"\\x1b[2J\\0x\")"},
      {"a GeoJSON key holding a screen clear",
       {{"in.geojson",
         "{\"type\":\"Feature\",\"properties\":{\"code\":5},\"geometry\":{\"type\":\"A\\u001b[2J\"}}"}},
       {"import", "@in.geojson", "@OUT", "--drawing"},
       "a geometry of type \"A\\x1b[2J\" cannot be taken"},
      {"an input named with a screen clear",
       {},
       {"import", "@in\033[2J.csv", "@OUT", "--drawing"},
       "in\\x1b[2J.csv: Path not found"},
  };
  // The table is static, so the reference stays good until the program ends. It is filled on the
  // first call, which copies the base files above into it.
  return cases;
}

// Covers the outcome of each refusal. The loop only prepares the folder and the expected text; the
// run and its checks are left to ExpectRefused.
TEST(Errors, EndWithStatusOneAMessageAndNoFileLeft) {
  for (const ErrorCase& row : Cases()) {
    // The checks below fail at the same source line for every row, so without this the report
    // would not say which row it was. The trace ends with the pass of the loop.
    SCOPED_TRACE(row.name);
    // A new folder for each row, since rows share names such as in.geojson and OUT. An OUT.NDX
    // from an earlier row would turn a later import into the "exists; give --overwrite" refusal.
    TempDirectory directory;
    for (const auto& [name, text] : row.files) testing_support::WriteText(directory.Path() / name, text);
    // In the message too, "@NAME" is NAME in the folder.
    std::string message = row.message;
    // The mark goes and the name after it stays: in "feature 2 of @in.geojson" it is found at 13,
    // and with the folder /tmp/t the text becomes "feature 2 of /tmp/t/in.geojson". The next
    // search starts at the path just put in, so the folder's own path must hold no '@'. A message
    // without a mark is left as it is.
    for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@', at)) {
      message.replace(at, 1, directory.Path().string() + "/");
    }
    // The message is passed expanded, the arguments as they stand in the row, with their marks.
    ExpectRefused(directory.Path(), row.arguments, message);
  }
}

// What a refused run says holds no control byte but its line end.
TEST(Errors, MessagesHoldNoControlByte) {
  // Runs the whole table and not just the rows with escape sequences, since other messages quote
  // input as well.
  for (const ErrorCase& row : Cases()) {
    SCOPED_TRACE(row.name);
    TempDirectory directory;
    for (const auto& [name, text] : row.files) testing_support::WriteText(directory.Path() / name, text);
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) {
      // Unlike in messages, only the first character is looked at. "@in.csv" becomes the folder
      // joined with "in.csv"; the bytes after the mark are kept, so the name with an escape byte
      // reaches the program unchanged.
      arguments.push_back(argument[0] == '@' ? (directory.Path() / argument.substr(1)).string() : argument);
    }
    const Result result = Linebase(arguments);
    // An assertion that ends the test, because the lines below need at least one byte: with size 0
    // the subtraction would wrap round, and back() on an empty string is undefined.
    ASSERT_FALSE(result.err.empty());
    // Takes off the last byte, whatever it is; the last check of the loop requires it to be the
    // line end. A line break anywhere earlier stays in the text and fails, so a refusal has to be
    // a single line.
    const std::string text = result.err.substr(0, result.err.size() - 1);
    // The cast matters where char is signed: a byte of a UTF-8 name such as 0xC3 would be -61
    // there and count as below 0x20. Bytes from 0x80 up are let through, and DEL, which lies above
    // the printable range, is tested by itself.
    EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    })) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
  }
}

// The table imports onto a free name; here the target exists and may be replaced, so a failure
// halfway could cost the user the old data. The import must leave both files of the base as they
// were, byte for byte.
TEST(Errors, AFailedImportKeepsTheOldBase) {
  TempDirectory directory;
  // Its points (1,1) and (2,2) differ from the (0,0) and (1,1) of the first imported line, so a
  // base that was partly replaced cannot pass for the old one.
  const BaseBytes old = CanonicalBase(false, {{5, {{1, 1}, {2, 2}}}});
  testing_support::PutBase(directory.Path(), "OUT", old);
  // The first feature is sound and the second holds 1e39, so the import has taken a line before it
  // fails. A fault at the very start would not show whether the old base outlives a write already
  // begun.
  testing_support::WriteText(directory.Path() / "in.geojson",
                             SecondGeometry(R"({"type":"LineString","coordinates":[[0,0],[1e39,0]]})"));
  // Without --overwrite the run would be refused because OUT.NDX exists, also with status 1, and
  // the test would pass without the input being read.
  const Result result = Linebase({"import", (directory.Path() / "in.geojson").string(),
                                  (directory.Path() / "OUT").string(), "--drawing", "--overwrite"});
  EXPECT_EQ(result.status, 1);
  // Read back from the folder after the run, to compare what is on the disk with the bytes put
  // there.
  const BaseBytes now = testing_support::GetBase(directory.Path(), "OUT");
  EXPECT_EQ(now.index, old.index);
  EXPECT_EQ(now.points, old.points);
  // The exact set, so an extra temporary file fails as surely as a missing one. A set also makes
  // the order in which the folder is listed irrelevant.
  EXPECT_EQ(FilesIn(directory.Path()), (std::set<std::string>{"OUT.NDX", "OUT.LSF", "in.geojson"}));
}

}  // namespace
}  // namespace linebase_test
