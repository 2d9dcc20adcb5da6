#pragma once

// The options of export and import.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linebase/bases/base_part.h"
#include "linebase/bases/options.h"
#include "linebase/bases/text_output.h"

namespace linebase {

// The part of a base an export writes or a drawing shows (bases/base_part.h).
using DrawingPart = BasePart;

struct ImportOptions {
  Variant variant = Variant::kDrawing;
  std::string code_field = "code";
  std::optional<float> code;
  bool overwrite = false;
  std::optional<std::string> header_block;    // hex
  std::optional<std::string> control_points;  // eight numbers, comma separated
  std::optional<std::string> layer;           // of a source GDAL reads
};

}  // namespace linebase
