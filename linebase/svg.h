#pragma once

// SVG drawings of lines: the plot box scaled to fit a canvas of about 1000
// pixels, y upwards, one <path> element per line, written as they come.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_kind.h"
#include "linebase/bounding_box.h"
#include "linebase/text_output.h"

namespace linebase {

struct LegendEntry {
  std::string colour;
  double width = 1;
  std::string text;
};

class SvgDrawing {
 public:
  SvgDrawing(std::ostream& out, const PlotBox& box, const std::string& title, const std::vector<LegendEntry>& legend);
  // <g> with the given attributes (already escaped), and its end.
  void BeginGroup(std::string_view attributes);
  void EndGroup();
  // One path through the points (x[k], y[k]) in plot coordinates; a line
  // without points gets an empty path, a one-point line a dot. With pieces,
  // each piece, as the filters cut a line of a piece code, is a subpath of
  // its own, so that no stroke joins one ring to the next.
  template <typename T>
  void Path(std::string_view attributes, const T* x, const T* y, std::int32_t count, bool pieces = false) {
    BeginPath(attributes);
    for (std::int32_t start = 0; start < count;) {
      const std::int32_t end = pieces ? core::PieceEnd(x, y, start, count) : count - 1;
      for (std::int32_t k = start; k <= end; ++k) {
        PathPoint(static_cast<double>(x[k]), static_cast<double>(y[k]), k == start);
      }
      start = end + 1;
    }
    EndPath(count);
  }
  void Finish();

 private:
  void BeginPath(std::string_view attributes);
  void PathPoint(double x, double y, bool move);
  void EndPath(std::int32_t count);

  TextWriter text_;
  PlotBox box_;
  double scale_ = 1;
  double left_ = 0;
  double top_ = 0;
  double plot_height_ = 0;
  bool after_move_ = false;
  bool first_in_path_ = true;
};

// Colour of lines of a kind in export drawings.
std::string_view KindColour(int kind_index);

}  // namespace linebase
