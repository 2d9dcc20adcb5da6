#pragma once

// linebase export beyond its own text formats: a base through GDAL to any
// vector format GDAL writes.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "linebase/bases/input_base.h"
#include "platform/files.h"

namespace linebase {

// Lines whose records do not fit the files, told once on err.
struct ExportWarnings {
  std::int64_t unreadable = 0;
  std::int64_t cut = 0;
  template <typename T>
  void Note(const Line<T>& line) {
    if (line.state != core::LineState::kRead) ++unreadable;
    if (line.read.cut) ++cut;
  }
  void Tell(const std::string& base, std::ostream& err) const;
};

// The GDAL vector driver that writes output: the one format names (which
// must exist and write files), else the first that writes files of output's
// extension; none when no driver claims it.
std::optional<std::string> GdalWriterFor(const std::string& output, const std::optional<std::string>& format);

// The base's lines as features of one layer of the driver's format: fields
// line, code, aux1, aux2, a feature a line as line_parts.h gives it; a map
// base in longitude, latitude on WGS 84 geographic, a drawing base with no
// coordinate system. The base's own fields go into the layer's metadata
// where the format keeps it, else into the file beside output
// (header_items.h). The files are written in a folder of their own beside
// output and take their names only when complete.
template <typename T>
void WriteWithGdal(platform::FileSystem& files, InputBase<T>& base, const std::string& output,
                   const std::string& driver, ExportWarnings& warnings);

}  // namespace linebase
