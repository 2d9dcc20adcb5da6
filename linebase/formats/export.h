#pragma once

// linebase export beyond its own text formats: a base through GDAL to any
// vector format GDAL writes.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/coordinate_order.h"
#include "linebase/bases/input_base.h"
#include "linebase/formats/options.h"
#include "platform/files.h"

namespace linebase {

// The lines and points an export wrote, and those of its lines whose
// records do not fit the files, told once on err.
struct ExportWarnings {
  std::int64_t lines = 0;
  std::int64_t points = 0;
  std::int64_t unreadable = 0;
  std::int64_t cut = 0;
  template <typename T>
  void Note(const Line<T>& line) {
    ++lines;
    points += line.count;
    if (line.state != core::LineState::kRead && !core::WrittenWithoutPoints(line.record)) ++unreadable;
    if (line.read.cut) ++cut;
  }
  void Tell(const std::string& base, std::ostream& err) const;
};

// Calls write(line) for each line of the part (DrawingPart::Takes), in base
// order: the one selection of every export format. Each line is noted in
// warnings when they are given.
template <typename T, typename Write>
void EachLineOfPart(InputBase<T>& base, const DrawingPart& part, ExportWarnings* warnings, Write&& write) {
  Line<T> line;
  const std::int64_t lines = base.LinesToVisit();
  for (std::int64_t i = 1; i <= lines; ++i) {
    base.ReadLine(i, line);
    const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
    if (!part.Takes(i, line.record.LineCode, x, y, line.count)) continue;
    if (warnings != nullptr) warnings->Note(line);
    write(line);
  }
}

// The GDAL vector driver that writes output: the one format names (which
// must exist and write files), else the first that writes files of output's
// extension; none when no driver claims it.
std::optional<std::string> GdalWriterFor(const std::string& output, const std::optional<std::string>& format);

// The lines of the part as features of one layer of the driver's format:
// fields line, code, aux1, aux2, a feature a line as line_parts.h gives it;
// a map base in longitude, latitude on WGS 84 geographic, a drawing base with
// no coordinate system. The base's own fields go into the layer's metadata
// where the format keeps it, else into the file beside output
// (header_items.h). The files are written in a folder of their own beside
// output and take their names only when complete.
template <typename T>
void WriteWithGdal(platform::FileSystem& files, InputBase<T>& base, const std::string& output,
                   const std::string& driver, const DrawingPart& part, ExportWarnings& warnings);

}  // namespace linebase
