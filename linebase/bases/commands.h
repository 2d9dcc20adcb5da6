#pragma once

// The commands of linebase, callable from tests. Each works on the files of
// the given file system, writes its report to out, its warnings to err, and
// throws Failure (or platform::RunFailure) on an error; Run in linebase.h
// turns those into a message and exit status 1.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "linebase/bases/bounding_box.h"
#include "linebase/bases/text_output.h"
#include "platform/files.h"

namespace linebase {

struct LineRange {
  std::int64_t first = 1;
  std::int64_t last = INT64_MAX;
};

// The part of a base a drawing shows: the lines of a range of numbers, of
// some codes, and the stretches of them in a window (x, y: longitude,
// latitude in a map base), which is then the plot box.
struct DrawingPart {
  std::optional<LineRange> lines;
  std::vector<float> codes;  // every code when empty
  std::optional<PlotBox> window;

  bool Whole() const { return !lines && codes.empty() && !window; }
  bool Selects(std::int64_t line, float code) const;
  // "lines 2-5, codes 5 12, window x 0 .. 10, y 0 .. 5"; empty for the whole.
  std::string Text(Variant variant) const;
};

struct ImportOptions {
  Variant variant = Variant::kDrawing;
  std::string code_field = "code";
  std::optional<float> code;
  bool overwrite = false;
  std::optional<std::string> header_block;    // hex
  std::optional<std::string> control_points;  // eight numbers, comma separated
  std::optional<std::string> layer;           // of a source GDAL reads
};

void Info(platform::FileSystem& files, const std::string& base, std::optional<Variant> variant,
          std::ostream& out);
// lines: those asked for, all when none; lines beyond the base's are an
// error.
void Dump(platform::FileSystem& files, const std::string& base, std::optional<Variant> variant,
          const std::optional<LineRange>& lines, std::ostream& out);
// format: a GDAL vector driver by name, in place of the one output's
// extension tells. part: what an SVG drawing shows.
void Export(platform::FileSystem& files, const std::string& base, const std::string& output,
            const std::optional<std::string>& format, std::optional<Variant> variant, std::ostream& err,
            const DrawingPart& part = {});
// Tells on out what became of geometries of several parts.
void Import(platform::FileSystem& files, const std::string& input, const std::string& base,
            const ImportOptions& options, std::ostream& out, std::ostream& err);
// How compare and view read the two bases of a run and measure what it did.
struct RunReading {
  std::optional<Variant> variant;
  std::optional<std::string> ellipsoid;   // "A,B": the axes
  std::optional<std::string> projection;  // a projection-parameter file, for its axes
};

struct CompareOptions {
  RunReading reading;
  std::optional<std::string> svg;  // the drawing of both bases
  bool json = false;               // the report as JSON
  DrawingPart part;                // what the drawing shows
};

void Compare(platform::FileSystem& files, const std::string& before, const std::string& after,
             const CompareOptions& options, std::ostream& out);

// The page OUT.html that draws BEFORE, or BEFORE and AFTER over it with the
// report of compare beside them. With reading.ellipsoid or .projection, after
// is given.
void View(platform::FileSystem& files, const std::string& before, const std::optional<std::string>& after,
          const std::string& page, const RunReading& reading, std::ostream& out);

// The help texts: the program's, and each command's.
std::string_view ProgramHelp();
std::optional<std::string_view> CommandHelp(std::string_view command);

// The extension of an input or output file, lower case, with its point
// (".geojson"), or empty.
std::string FileKind(const std::string& path);

}  // namespace linebase
