// The help texts of linebase; docs/linebase.md tells the same.

#include <string>

#include "core/line_kind.h"
#include "linebase/cli/help.h"
#include "platform/posix_files.h"
#include "platform/user_guide.h"

namespace linebase {
namespace {

// The program's help is kProgramHelpStart, the kinds of line by their codes
// (from core) and kProgramHelpEnd.
constexpr std::string_view kProgramHelpStart =
    R"(linebase - look into a line data base, and move lines in and out of it

usage: linebase COMMAND ARGUMENTS [OPTIONS]
       linebase COMMAND --help
       linebase --help

commands:
  info BASE                       what the base holds: variant, headers, control points,
                                  lines and points per code and per kind, bounding box,
                                  spacing of neighbouring points, and every
                                  inconsistency found
  dump BASE [--lines A-B]         every line record and its points as text
  export BASE OUT                 OUT.geojson, OUT.csv, OUT.svg (a drawing), or any
                                  vector format GDAL writes (OUT.gpkg, OUT.shp, OUT.fgb ...)
  import IN BASE --map|--drawing  IN.geojson, IN.csv or any vector source GDAL reads
                                  as a new complete base
  compare BEFORE AFTER [OUT.svg]  what a filter run did: points per code, how far the
                                  dropped points lie from the kept lines, the crossings
                                  it made; and a drawing of both bases over each other
  view BEFORE [AFTER] OUT.html    a page that shows the bases in a browser, after over
                                  before, to zoom and pan, with the report of compare
  preview BASE --tolerances LIST  the points a filter run would keep at each tolerance,
                                  per code, and the largest deviation; nothing written
  split BASE OUT                  the lines of a window, codes or line numbers as a
                                  base of their own
  merge A [B ...] OUT             bases joined into one, in the order of the base they
                                  were split from

A base is a pair of files, BASE.NDX (index) and BASE.LSF (points); name it
without the extension (BASE.NDX or BASE.LSF is taken as BASE too). Bases are
read only, never changed, and never created by reading. A drawing base holds
x, y in 8-byte point records, a map base latitude, longitude in degrees in
16-byte records; linebase tells them apart by the length of BASE.LSF, and
--map or --drawing says which when it cannot.

)";

// Opens with a line break inside the literal: ProgramHelp ends the paragraph on codes with a
// single one, so this makes the blank line between them. In a raw string the escapes \x1b and \0
// print as typed; in an ordinary literal they would become control bytes, the second a NUL. The
// statuses after signals follow the shell's habit of 128 plus the number: Ctrl-C raises SIGINT, 2,
// and gives 130; SIGTERM, 15, gives 143; SIGPIPE, 13, gives 141. Scripts may rest on these
// numbers, so this text and the handling of signals have to change together.
constexpr std::string_view kProgramHelpEnd = R"(
No command writes over what it reads: an output that is, after its links, a
file of an input is refused. Messages show the control bytes of the names
and texts they quote as escapes (\x1b, \0).

Exit status: 0 when the command did its work, 1 after an error (a write past
the file size limit among them), with a message on standard error that
starts with "linebase: ". Ctrl-C and the other ending signals (SIGTERM,
SIGHUP, SIGQUIT) remove what the command was writing, print "linebase:
INTERRUPTED" and end it with 128 + the signal number; an old output stays
as it was. A reader of the report that stops reading (head) ends the command
without a word, with 128 + SIGPIPE.
)";

// A length that is a whole number of 16-byte records is also one of 8-byte records, hence the
// second check the text names: 96 bytes are 12 drawing records or 6 map records, while 88 bytes
// are 11 drawing records and no whole number of map records. A range holds LastPoint - FirstPoint
// + 1 points, so FirstPoint 6 with LastPoint 5 gives 0, a line without points and only a note;
// LastPoint 4 would be an inconsistency. Ranges that start in records 1-5 are listed because the
// points begin at record 6, as kImportHelp tells.
constexpr std::string_view kInfoHelp = R"(usage: linebase info BASE [--json] [--map|--drawing]

Tells what the base BASE (files BASE.NDX and BASE.LSF) holds:
  - its variant (map or drawing) and how it was told: from the length of
    BASE.LSF (8- or 16-byte records), checked against PointRecordsUsed and
    the line ranges when the length fits both;
  - the sizes of the two files and the index header: LineCount,
    ReservedPointRecords, PointRecordsUsed and bytes 12-19;
  - the point header block (hex and as text) and the four control points;
  - the number of lines and points, per kind and per code;
  - the bounding box of the points (map bases: latitude and longitude);
  - the spacing of neighbouring points, the median and the 90th percentile
    of the distance from each point of a line to the next (repeated points
    left out), a hint for the tolerance: in the unit of a drawing base, in
    metres on WGS 84 geodesics for a map base;
  - every inconsistency: line ranges past the end of the point file,
    PointRecordsUsed beyond the file, lines with point numbers not above 0,
    lines with LastPoint < FirstPoint - 1, ranges starting in point records
    1-5, point numbers that are not whole, LineCount claiming more lines than
    the index holds, files whose length is not a whole number of records,
    and in a map base points that are no position on the globe (latitude
    beyond 90 degrees north or south, longitude beyond 360 east or west, or
    not a finite number). (LastPoint = FirstPoint - 1 is a line without
    points, as the filters write one: a note, not an inconsistency.)
Points are counted as the filters read them: a range past the end of the
point file is read up to its last record.

options:
  --json      the findings as one JSON object, for scripts
  --map       read BASE as a map base (16-byte point records)
  --drawing   read BASE as a drawing base (8-byte point records)
)";

// The option --lines has three forms: 3-5 takes three lines, 7 takes that line alone, and 7- runs
// from it to the end. kExportHelp and kSplitHelp explain it in nearly the same words, so a change
// of its syntax touches all three texts. Points are numbered within their line, not by record: a
// line with FirstPoint 6 still shows its first point as 1. The order of coordinates is spelled out
// because the exports turn it round for a map base: latitude 48, longitude 11 is printed as 48 11
// here, but is [11, 48] in GeoJSON.
constexpr std::string_view kDumpHelp = R"(usage: linebase dump BASE [--lines A-B] [--map|--drawing]

Writes every line record of BASE and its points as text to standard output:
a line "line N: code C, aux1 A, aux2 B, FirstPoint F, LastPoint L, K points",
then one point a line: its number in the line (from 1) and its two
coordinates in the order the base stores them, x y, or in a map base
latitude longitude (latitude first, unlike GeoJSON and CSV), in the shortest
form that reads back as the same number. The first line names the columns.

options:
  --lines A-B   only lines A to B (also A alone, or A- for A to the end);
                a range beyond the lines of BASE is an error
  --map         read BASE as a map base
  --drawing     read BASE as a drawing base
)";

// A window here takes the lines that reach into it, unlike the one of kSplitHelp, which goes by a
// line's middle; the two descriptions must stay apart. A straight line from x = 0 to x = 30
// appears in exports of 0 to 10, of 10 to 20 and of 20 to 30, but split would give it to the
// second alone. The field names told here, such as header_block and control_points, are also the
// way the base's own fields come back on import, so a name changed on one side breaks the round
// trip that this text promises.
constexpr std::string_view kExportHelp = R"(usage: linebase export BASE OUT [OPTIONS]

Writes the lines of BASE to OUT, by its extension:
  .geojson (or .json)  a FeatureCollection, one Feature a line: a LineString
                       (a Point for a one-point line, no geometry for a line
                       without points; a piece-code line a MultiLineString of
                       its closed rings), properties line, code, aux1, aux2.
                       Map bases as [longitude, latitude]. The base's own
                       fields go in a member "linebase" of the collection:
                       variant, base (its name), header_block (hex) and
                       control_points (four [x, y] or [longitude, latitude]
                       positions). GIS tools read every GeoJSON as degrees on
                       WGS 84: give them a drawing base as .gpkg.
  .csv                 one row a point: line,code,point,x,y,aux1,aux2 (map
                       bases: longitude,latitude in place of x,y); a line
                       without points is one row with empty point and
                       coordinates. The base's own fields come first, in
                       lines starting with "#": "# linebase drawing base NAME",
                       "# header_block HEX", "# control_point N X Y".
  .svg                 a drawing of all lines, coloured by kind (whole-line
                       blue, piece green, copied grey), scaled to fit about
                       1000 pixels, y upwards; map bases with longitude
                       across and latitude up. One <path> element a line;
                       the strokes keep their width when a viewer zooms.
                       With --window, the drawing fills the window and
                       shows the stretches of the lines that reach into it.
  any other            the vector format GDAL writes files of that extension
                       (.gpkg GeoPackage, .shp Shapefile, .fgb FlatGeobuf,
                       .kml, .gml ...), or the one --format names: one layer,
                       a feature a line as in GeoJSON, with the fields line,
                       code, aux1, aux2. A map base is written in longitude,
                       latitude on WGS 84 geographic (the base holds no
                       datum), a drawing base with no coordinate system. The
                       base's own fields go into the layer's metadata
                       (LINEBASE_VARIANT, LINEBASE_HEADER_BLOCK,
                       LINEBASE_CONTROL_POINTS) of a GeoPackage, else into
                       the file OUT.linebase beside the export (with, for
                       FlatGeobuf, the lines without points).
Coordinates are written in the shortest form that reads back as the same
number, so that importing the GeoJSON or CSV gives the same base again, byte
for byte, for any base that the filters or linebase wrote; so does importing
a GeoPackage, Shapefile or FlatGeobuf. The output is written line by line,
never held whole in memory, and appears under its name only when complete:
GeoJSON, CSV and SVG are written into OUT.partial, which then replaces OUT;
GDAL writes its files into the folder OUT.partial.d beside OUT, and they take
their names when complete. A second export into an OUT that another export
is writing is refused; what a run that was killed left is removed by the
next run into OUT. OUT may not be a file of BASE, through links neither.
Standard output tells how many lines and points were written.

options:
  --format DRIVER  the GDAL vector format to write (GPKG, "ESRI Shapefile",
                   FlatGeobuf, ...), whatever the extension of OUT
  --map            read BASE as a map base
  --drawing        read BASE as a drawing base
a part of BASE, in any format (lines whole, with their numbers in BASE):
  --window X0,Y0,X1,Y1  only the lines that reach into the box of these
                   corners (x, y; longitude, latitude in a map base)
  --codes LIST     only the lines of these codes (5,12,450)
  --lines A-B      only lines A to B (also A alone, or A- for A to the end)
)";

// The five reserved records can be counted from the options: a header block of 16 hex digits is 8
// bytes, one drawing record, and 32 digits are 16 bytes, one map record; four control points add
// four more. Points therefore start after 40 bytes in a drawing base and after 80 in a map base. A
// piece-code part with the points P, Q, R gets P again at its end and holds four points, while P,
// Q, R, P stays as it is. The range 400-499 is typed into this text, whereas ProgramHelp takes its
// ranges from core, so a change there does not reach it.
constexpr std::string_view kImportHelp = R"(usage: linebase import IN BASE --map|--drawing [OPTIONS]

Writes the lines of IN as a new complete base BASE (files BASE.NDX and
BASE.LSF): points from point record 6 on, lines numbered 1, 2, ... in the
order they come, the headers with LineCount, ReservedPointRecords 5 and
PointRecordsUsed. The header block and control points are zero unless IN
carries them (as linebase export writes them) or the options give them; a
warning then says so. Where every feature of a GeoJSON or GDAL source has a
number in its field "line", the lines are put in that order (a line on
standard output says when that changed it).

IN by its extension:
  .geojson (or .json)  a FeatureCollection, a Feature or a bare geometry.
                       LineString: one line. MultiLineString: one line a
                       part. Polygon, MultiPolygon: one line a ring. Of a
                       piece code (400-499), the parts of a MultiLineString,
                       Polygon or MultiPolygon make one line of closed rings
                       in order, as the filters thin it ring by ring: a part
                       that does not end on its first point (an open part
                       too) gets it again at its end. Point: a one-point
                       line. No geometry (null): a line without points.
                       MultiPoint and GeometryCollection are refused.
                       Map bases take [longitude, latitude]. The code comes
                       from the property named by --code-field (default
                       "code"), else from --code; aux1 and aux2 from the
                       properties of those names (0 when absent). A third
                       coordinate (height) is dropped, with a warning. A
                       member that tells what an object is ("type",
                       "geometry", "coordinates" ...) given twice, and
                       arrays and objects nested deeper than 10000, are
                       refused.
  .csv                 the layout of linebase export: a header row naming the
                       columns line, code, point, x, y (or longitude,
                       latitude), aux1, aux2 in any order; rows of one line
                       together and in point order. The point and aux columns
                       may be left out; without a line column the file is
                       one line. Fields separated by commas, semicolons or
                       tabs, as the header row shows (the one that gives it
                       the most fields); numbers with a decimal point. Rows
                       end at LF, CR LF or CR; a quoted field may hold line
                       ends (RFC 4180). Lines that start with "#" (the base's
                       own fields) come before the header row only; a
                       column given twice is refused.
  any other            a vector source GDAL reads (GeoPackage, Shapefile,
                       FlatGeobuf, KML, GML ...): the features of one layer
                       by the rules of the GeoJSON import, the code and aux1,
                       aux2 from the fields of those names. A map base takes
                       longitude, latitude on WGS 84: a source on another
                       coordinate system is transformed to it. The base's own
                       fields come from the layer's metadata (LINEBASE_...),
                       else from the file IN.linebase beside it, else from
                       the first feature of an older export (line 0, no
                       geometry, its field linebase "VARIANT HEX X1 Y1 ...").
                       A numeric field that holds a text (SQLite keeps one)
                       is refused. A VRT reads the files it names. A source
                       given by a local name never reaches the network: the
                       URLs, /vsicurl/ paths and server connections it leads
                       to are refused; a network address given (a URL,
                       /vsicurl/..., PG:...) is read from the network.

--map     BASE is a map base: IN holds longitude, latitude in degrees
--drawing BASE is a drawing base: IN holds x, y

options:
  --code-field NAME     the property, column or field that holds the line code
  --code N              the code of lines that have none
  --layer NAME          the layer of a GDAL source that has several
  --overwrite           replace BASE if it exists (otherwise refused)
  --header-block HEX    the point header block: 16 hex digits (drawing) or
                        32 (map)
  --control-points LIST the four control points as X1,Y1,X2,Y2,X3,Y3,X4,Y4
                        (longitude before latitude in a map base)

After geometries of several parts, a line on standard output tells how many
parts became how many lines; the last line tells how many lines and points
BASE holds. A coordinate that the base cannot hold
(magnitude 2^127 or more, NaN, infinity) is an error, and so is a map base's
latitude beyond 90 degrees north or south or longitude beyond 360 east or
west; the message names the feature or line and the point. Nothing is
written then. BASE appears only when complete; a file of BASE that is,
after its links, a file of IN is refused.
)";

// The deviation and the tolerance measure differently, and the text has to say so or the count
// looks wrong to a reader. Take kept neighbours at (0,0) and (10,0) and a dropped point at (13,4):
// the nearest point of the segment is its end, at distance 5, but the whole straight line is only
// 4 away. With a tolerance of 4.5 the thinning may drop the point, and the report counts it as
// beyond. Rings need four points because the first is repeated at the end: P, Q, R, P is a
// triangle, while P, Q, P encloses no area.
constexpr std::string_view kCompareHelp = R"(usage: linebase compare BEFORE AFTER [OUT.svg] [OPTIONS]

Shows what a filter run did, from BEFORE (its input) to AFTER (its output):
  - for each code, its kind, the lines and points in BEFORE and in AFTER and
    the share of points kept ("-" for a code that AFTER has no lines of, as
    when a run selected other codes), with a total; a map base's lines
    written as read (unthinned: every point exactly as in BEFORE, as takvur
    writes a line where the projection fails or does not hold); the rings
    of the piece codes left with fewer than four points, which enclose no
    area, of the rings of AFTER;
  - for each code and in all, the deviation of the dropped points: the
    distance of each to the chord between its kept neighbours (the nearest
    point of the segment; beyond the ends of a line, its end point), the
    largest, the median, and where the largest is (line and point of
    BEFORE). A drawing base in its own unit; a map base in metres on the
    ellipsoid, to the geodesic between the kept neighbours. With
    --tolerance, how many lie farther than the tolerance: the thinning
    measures to the whole straight line through a chord's ends, so a point
    past a chord's end may;
  - the crossings the thinning made: segments of AFTER that cross or touch
    where the stretches of BEFORE they stand for did not, within a line and
    between lines, counted per code, the first 10 listed (lines of AFTER);
  - the lines of AFTER whose points are not among those of their line of
    BEFORE, in order, with why for the first 5 (their first point that is
    not, and how far it lies from the nearest point of that line), and those
    of a code BEFORE has no line of.
Lines are matched by code and by order within the code, as a run over all
codes or over chosen ones writes them (lines the filters skip left out).
With OUT.svg, also a drawing of both bases over each other at one scale:
BEFORE in wide light blue, AFTER in thin red on top; the strokes keep their
width when a viewer zooms. Both bases must be of one variant.

options:
  --json              the report as JSON, for scripts
  --ellipsoid A,B     a map base's deviations on the ellipsoid of semi-major
                      axis A and semi-minor axis B (in the unit wanted)
  --projection FILE   ... on the ellipsoid of the axes of a projection-
                      parameter file (in its unit, as the filter used it)
                      (without either: WGS 84, in metres)
  --tolerance T       the run's tolerance, as the filter took it (a map
                      base's in thousandths of the unit of the axes of
                      --ellipsoid or --projection, else in metres): count
                      the dropped points beyond it
  --map               read both bases as map bases
  --drawing           read both bases as drawing bases
what OUT.svg draws (the report is of the whole run):
  --window X0,Y0,X1,Y1  only what lies in the box of these corners (x, y;
                      longitude, latitude in a map base), which the drawing
                      then fills
  --codes LIST        only the lines of these codes (5,12,450)
  --lines A-B         only lines A to B of BEFORE, and the lines of AFTER
                      that stand for them
)";

// AFTER is the optional name in the middle, so two names mean BEFORE and the page, and three mean
// BEFORE, AFTER and the page; the last is the output in both cases. The stretching by 1/cos makes
// up for degrees of longitude that shrink towards the poles: at latitude 60 the cosine is 0.5, so
// the latitude axis is drawn twice as long, and at the equator the factor is 1. For --tolerance
// the text refers to compare without repeating the units, so kCompareHelp must keep explaining
// them. The colours repeat those told there too: BEFORE wide light blue, AFTER thin red.
constexpr std::string_view kViewHelp = R"(usage: linebase view BEFORE [AFTER] OUT.html [OPTIONS]

Writes OUT.html, one page that shows the lines of BEFORE, or of BEFORE and
AFTER (the input and the output of a filter run), in any current browser,
with no network: double-click it.
  - both bases on a canvas, AFTER (thin red) over BEFORE (wide light blue);
    the wheel zooms about the pointer, a drag pans, Fit shows the whole;
    lines keep their width on the screen; zoomed in far enough, the
    vertices show as dots: kept ones red, dropped ones dark blue;
  - toggles for BEFORE, AFTER and each kind of line; the lines of AFTER
    written as read (unthinned, as compare tells them) drawn in purple over
    BEFORE, with their count and a toggle; a click on a line tells its
    number, code, kind and points before and after, and "go to line" zooms
    to a line of BEFORE by its number;
  - the coordinates under the pointer and a scale bar; the side panel
    folds away to give the map the whole window;
  - beside the map, the report of compare (lines and points by code,
    deviations, crossings): the place of each largest deviation and each
    crossing a link that zooms there.
The points go into the page as typed arrays, with levels of detail made by
the thinning of the filters, so that the page draws a display-thinned copy
at low zoom: a base of ten million points opens in a few seconds. A map
base is drawn with longitude across and latitude up, the latitude axis
stretched by 1/cos of the latitude at the centre of the view, so that
shapes look right wherever the view is.

options:
  --ellipsoid A,B     the deviations of a map base's report on these axes
  --projection FILE   ... on the axes of a projection-parameter file
                      (without either: WGS 84, in metres)
  --tolerance T       the run's tolerance, as for compare
  --map               read the bases as map bases
  --drawing           read the bases as drawing bases
)";

// Map deviations are in thousandths of the unit of the axes here, but in that unit itself in
// compare --projection: with axes in metres, 1500 here is 1.5 there. The text names both because a
// reader is likely to set the two reports side by side. Reading the tolerance as the filter does
// matters at the limit: 0.1 held as a single is about 0.1000000015, slightly more than the same
// text read as a double, so a point that lies just at the tolerance could otherwise be judged
// differently from a real run. LIST may hold one value or several, as in 1,2,5.
constexpr std::string_view kPreviewHelp =
    R"(usage: linebase preview BASE [--projection FILE] --tolerances T1,T2,...

Thins BASE at each tolerance as the filter of its variant would (borven a
drawing base, takvur a map base in the projection of FILE), with the same
work on each line, on all cores, and writes nothing. Tells, per code and in
all:
  - the lines and points a run writes, and the points kept at each
    tolerance with their share;
  - the largest deviation of the dropped points at each tolerance, as
    compare measures it: the distance to the chord between their kept
    neighbours (a map base's to the geodesic, on the ellipsoid of the axes
    of FILE), in the unit of the tolerance: a drawing base's own, or
    thousandths of the unit of the axes (compare --projection FILE tells
    the same in the unit of the axes);
  - for a map base, the lines that would be written as read, unthinned,
    where the projection fails or does not hold.
Each tolerance is read as the filter reads its answer (a single for borven,
a double for takvur). "linebase info" tells the spacing of neighbouring
points, a hint for where to start.

options:
  --tolerances LIST   the tolerances, separated by commas (1,2,5)
  --projection FILE   the projection parameter file, as takvur takes it (a
                      map base only, and needed for one)
  --json              the same as one JSON object, for scripts
  --map               read BASE as a map base
  --drawing           read BASE as a drawing base
)";

// The window is half open so that neighbours share no line: a middle at x = 10 fails 0 <= x < 10
// and passes 10 <= x < 20. The same rule would leave out a middle at latitude 90 from a window
// that ends there, with no further window to take it, hence the exception for the pole. Longitudes
// are also tried a full turn away: a middle at 190 lies in a window from -180 to -160, since 190 -
// 360 is -170. Lines without points have no middle, so parts made by windows alone do not give
// such lines back in a merge.
constexpr std::string_view kSplitHelp =
    R"(usage: linebase split BASE OUT --window X0,Y0,X1,Y1 | --codes LIST | --lines A-B

Writes the lines of a part of BASE as a new complete base OUT (files
OUT.NDX and OUT.LSF), in their order, their points byte for byte, with the
header block and control points of BASE; and beside it OUT.LINES, the
number each of its lines has in BASE. The options choose the lines (given
together, a line must answer them all):
  --window X0,Y0,X1,Y1  the lines whose middle (the middle of the box of
                      their points) lies in the box of these corners (x, y;
                      longitude, latitude in a map base): x0 <= x < x1,
                      y0 <= y < y1, so that windows that meet at an edge
                      share no line. A line is never cut: one that crosses
                      the window's edge goes whole to the window that holds
                      its middle. A map base's longitudes count also 360
                      degrees east and west, and a window that reaches
                      latitude 90 holds the pole. Lines without points lie
                      in no window.
  --codes LIST        the lines of these codes (5,12,450)
  --lines A-B         lines A to B (also A alone, or A- for A to the end)
Parts that take every line once (windows that cover the base, codes or
ranges that share none) merge back into BASE byte for byte.

options:
  --overwrite         replace OUT if it exists (otherwise refused)
  --map               read BASE as a map base
  --drawing           read BASE as a drawing base
)";

// The lists matter when the parts interleave. Say a base of five lines was split into 1, 3, 5 and
// 2, 4: with both lists the merge puts them back as 1, 2, 3, 4, 5, without them the result is 1,
// 3, 5, 2, 4. The same line number in two parts makes the lists unfit, and the order given on the
// command line is used instead. That order also decides whose header block and control points OUT
// gets, namely those of the first base. The list's name, A.LINES, is the one kSplitHelp gives for
// its output, so both texts have to agree on it.
constexpr std::string_view kMergeHelp = R"(usage: linebase merge A [B ...] OUT [--overwrite]

Writes the lines of the bases A, B ... (of one variant) as a new complete
base OUT, their points byte for byte, with the header block and control
points of A (a warning says when those of another base differ). When each
base has beside it the line list that split wrote (A.LINES), and the lists
fit (each names the same base, a line for each line of its base with its
code, no line twice), the lines go in the order of the base they came
from: parts that hold all its lines give it back byte for byte. A part
thinned by a run over all codes keeps its lines in their places: copy its
list beside the thinned base. Otherwise the bases follow one another in
the order given, and a warning says why when some have lists. When the
parts hold only some of the lines of their base, OUT gets a list of its
own.

options:
  --overwrite         replace OUT if it exists (otherwise refused)
  --map               read the bases as map bases
  --drawing           read the bases as drawing bases
)";

}  // namespace

// The text is joined on the first call and kept in a function-local static. C++ runs such an
// initialiser once even when several threads arrive together, and if it throws, the next call
// tries again. Later calls return the same text, so a guide that is moved while the program runs
// is not noticed.
std::string_view ProgramHelp() {
  // Ends with where the guide is, looked for once on the system's files.
  static const std::string help = [] {
    // Needed only while the text is made; the page's place is copied into the string, so the file
    // system object may end with the lambda.
    platform::PosixFileSystem files;
    // The first operand is made a std::string because two string views cannot be joined with +;
    // from there each + appends to a string. The code ranges are asked of core, so this paragraph
    // follows the constants the program uses. The line break in the middle, between "piece" and
    // "codes", is set by hand to suit the width of the text, so longer ranges may call for moving
    // it.
    return std::string(kProgramHelpStart) + "Kinds of line, by code: whole-line codes " +
           core::CodeRangeText(core::kWholeLineCodes) + " (thinned as one line), piece\ncodes " +
           core::CodeRangeText(core::kPieceCodes) + " (thinned ring by ring), copied codes (all others).\n" +
           std::string(kProgramHelpEnd) + "\nThe user guide: " + platform::GuidePage(files, "linebase.md") +
           "\n";
  }();
  // The view points into the static string, so it stays valid after the return, until the statics
  // are destroyed at exit.
  return help;
}

// Finds the help of one command by its exact name: case counts and abbreviations are not accepted,
// so "Info" and "inf" both give no value. The views returned point at string literals and stay
// valid for the whole run, and command itself is not kept. A new command needs its own text above,
// a branch here and an entry in the list of kProgramHelpStart; nothing ties the three together, so
// one left out shows only when somebody asks for the help.
std::optional<std::string_view> CommandHelp(std::string_view command) {
  if (command == "info") return kInfoHelp;
  if (command == "dump") return kDumpHelp;
  if (command == "export") return kExportHelp;
  if (command == "import") return kImportHelp;
  if (command == "compare") return kCompareHelp;
  if (command == "view") return kViewHelp;
  if (command == "preview") return kPreviewHelp;
  if (command == "split") return kSplitHelp;
  if (command == "merge") return kMergeHelp;
  // No value means an unknown command, which leaves the message to the caller; an empty view could
  // be taken for a help text with nothing in it.
  return std::nullopt;
}

}  // namespace linebase
