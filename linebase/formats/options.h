#pragma once

// The options of export and import.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linebase/bases/bounding_box.h"
#include "linebase/bases/options.h"
#include "linebase/bases/text_output.h"

namespace linebase {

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

}  // namespace linebase
