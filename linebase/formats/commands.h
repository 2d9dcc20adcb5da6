#pragma once

// The commands that move lines out of a base and into a new one: export and
// import (callable from tests, as those of bases/commands.h).

#include <optional>
#include <ostream>
#include <string>

#include "linebase/bases/text_output.h"
#include "linebase/formats/options.h"
#include "platform/files.h"

namespace linebase {

// format: a GDAL vector driver by name, in place of the one output's
// extension tells. part: the lines written (all by default). Tells on out
// how many lines and points it wrote.
void Export(platform::FileSystem& files, const std::string& base, const std::string& output,
            const std::optional<std::string>& format, std::optional<Variant> variant, std::ostream& out,
            std::ostream& err, const DrawingPart& part = {});
// Tells on out what became of geometries of several parts, and how many
// lines and points it wrote.
void Import(platform::FileSystem& files, const std::string& input, const std::string& base,
            const ImportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace linebase
