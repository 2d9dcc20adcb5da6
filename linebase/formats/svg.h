#pragma once

// SVG drawings of lines: the plot box scaled to fit a canvas of about 1000
// pixels, y upwards, one <path> element per line, written as they come.
// Strokes keep their width when a viewer zooms.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_kind.h"
#include "linebase/bases/bounding_box.h"
#include "linebase/bases/text_output.h"
#include "linebase/formats/options.h"  // DrawingPart

namespace linebase {

struct LegendEntry {
  std::string colour;
  double width = 1;
  std::string text;
};

class SvgDrawing {
 public:
  // With clip, the drawing shows only what lies in the box: a path keeps
  // the stretches of its line whose segments reach into it, and a line
  // that does not reach it gets no path.
  SvgDrawing(std::ostream& out, const PlotBox& box, const std::string& title,
             const std::vector<LegendEntry>& legend, bool clip = false);
  // <g> with the given attributes (already escaped), and its end.
  void BeginGroup(std::string_view attributes);
  void EndGroup();
  // One path through the points (x[k], y[k]) in plot coordinates; a line
  // without points gets an empty path, a one-point line a dot. With pieces,
  // each piece, as the filters cut a line of a piece code, is a subpath of
  // its own, so that no stroke joins one ring to the next.
  template <typename T>
  void Path(std::string_view attributes, const T* x, const T* y, std::int32_t count, bool pieces = false) {
    // Point k of the piece from start to end is drawn when a segment at it
    // reaches into the clip box (a one-point piece: when it lies in it).
    const auto drawn = [&](std::int32_t k, std::int32_t start, std::int32_t end) {
      if (!clip_) return true;
      if (start == end) return Reaches(x[k], y[k], x[k], y[k]);
      return (k > start && Reaches(x[k - 1], y[k - 1], x[k], y[k])) ||
             (k < end && Reaches(x[k], y[k], x[k + 1], y[k + 1]));
    };
    const auto each_piece = [&](auto&& piece) {
      for (std::int32_t start = 0; start < count;) {
        const std::int32_t end = pieces ? core::PieceEnd(x, y, start, count) : count - 1;
        piece(start, end);
        start = end + 1;
      }
    };
    if (clip_) {
      bool any = false;
      each_piece([&](std::int32_t start, std::int32_t end) {
        for (std::int32_t k = start; k <= end && !any; ++k) any = drawn(k, start, end);
      });
      if (!any) return;
    }
    BeginPath(attributes);
    std::int32_t points = 0;
    each_piece([&](std::int32_t start, std::int32_t end) {
      for (std::int32_t k = start; k <= end; ++k) {
        if (!drawn(k, start, end)) continue;
        // A segment that does not reach the clip box is left out.
        const bool move = k == start || (clip_ && !Reaches(x[k - 1], y[k - 1], x[k], y[k]));
        PathPoint(static_cast<double>(x[k]), static_cast<double>(y[k]), move);
        ++points;
      }
    });
    EndPath(points);
  }
  void Finish();

 private:
  void BeginPath(std::string_view attributes);
  void PathPoint(double x, double y, bool move);
  void EndPath(std::int32_t count);
  // Whether the segment's box meets the clip box.
  template <typename T>
  bool Reaches(T x0, T y0, T x1, T y1) const {
    const double ax = static_cast<double>(x0), bx = static_cast<double>(x1);
    const double ay = static_cast<double>(y0), by = static_cast<double>(y1);
    return std::max(ax, bx) >= box_.min_x && std::min(ax, bx) <= box_.max_x &&
           std::max(ay, by) >= box_.min_y && std::min(ay, by) <= box_.max_y;
  }

  TextWriter text_;
  PlotBox box_;
  bool clip_ = false;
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
