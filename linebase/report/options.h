#pragma once

// The options of compare, and how compare and view read the two bases of a
// run.

#include <optional>
#include <string>

#include "linebase/bases/text_output.h"
#include "linebase/formats/options.h"

namespace linebase {

// How compare and view read the two bases of a run and measure what it did.
struct RunReading {
  std::optional<Variant> variant;
  std::optional<std::string> ellipsoid;   // "A,B": the axes
  std::optional<std::string> projection;  // a projection-parameter file, for its axes
  // The tolerance the run was given, as the filter took it: for the dropped
  // points beyond it.
  std::optional<std::string> tolerance;
};

struct CompareOptions {
  RunReading reading;
  std::optional<std::string> svg;  // the drawing of both bases
  bool json = false;               // the report as JSON
  DrawingPart part;                // what the drawing shows
};

}  // namespace linebase
