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

#include "linebase/text_output.h"
#include "platform/files.h"

namespace linebase {

struct LineRange {
  std::int64_t first = 1;
  std::int64_t last = INT64_MAX;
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

void Info(platform::FileSystem& files, const std::string& base, std::optional<Variant> variant, std::ostream& out);
// lines: those asked for, all when none; lines beyond the base's are an
// error.
void Dump(platform::FileSystem& files, const std::string& base, std::optional<Variant> variant,
          const std::optional<LineRange>& lines, std::ostream& out);
// format: a GDAL vector driver by name, in place of the one output's
// extension tells.
void Export(platform::FileSystem& files, const std::string& base, const std::string& output,
            const std::optional<std::string>& format, std::optional<Variant> variant, std::ostream& err);
// Tells on out what became of geometries of several parts.
void Import(platform::FileSystem& files, const std::string& input, const std::string& base,
            const ImportOptions& options, std::ostream& out, std::ostream& err);
struct CompareOptions {
  std::optional<std::string> svg;  // the drawing of both bases
  std::optional<Variant> variant;
  bool json = false;                      // the report as JSON
  std::optional<std::string> ellipsoid;   // "A,B": the axes
  std::optional<std::string> projection;  // a projection-parameter file, for its axes
};

void Compare(platform::FileSystem& files, const std::string& before, const std::string& after,
             const CompareOptions& options, std::ostream& out);

// The help texts: the program's, and each command's.
std::string_view ProgramHelp();
std::optional<std::string_view> CommandHelp(std::string_view command);

// The extension of an input or output file, lower case, with its point
// (".geojson"), or empty.
std::string FileKind(const std::string& path);

}  // namespace linebase
