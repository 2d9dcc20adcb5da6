#pragma once

// A part of a base: the lines of a range of numbers, of some codes, and of a
// window (x, y: longitude, latitude in a map base). One selection for every
// command that takes --lines, --codes and --window: export writes the lines
// of the part (an SVG drawing only their stretches in the window), compare
// draws it, split writes it as a base of its own.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/line_kind.h"
#include "linebase/bases/bounding_box.h"
#include "linebase/bases/options.h"
#include "linebase/bases/text_output.h"

namespace linebase {

struct BasePart {
  std::optional<LineRange> lines;
  std::vector<float> codes;  // every code when empty
  std::optional<PlotBox> window;

  bool Whole() const { return !lines && codes.empty() && !window; }
  // By the line's number and code; the window is not asked.
  bool Selects(std::int64_t line, float code) const;

  // Whether a line of count points (x, y) reaches into the window: a segment
  // whose box meets it (within each piece of a piece-code line, as the
  // filters cut it), or its one point in it. Every line does without a
  // window; a line without points never does with one.
  template <typename T>
  bool Reaches(const T* x, const T* y, std::int32_t count, bool pieces) const {
    if (!window) return true;
    for (std::int32_t start = 0; start < count;) {
      const std::int32_t end = pieces ? core::PieceEnd(x, y, start, count) : count - 1;
      if (end == start && SegmentReaches(x[start], y[start], x[start], y[start])) return true;
      for (std::int32_t k = start; k < end; ++k) {
        if (SegmentReaches(x[k], y[k], x[k + 1], y[k + 1])) return true;
      }
      start = end + 1;
    }
    return false;
  }

  // The lines of the part as export takes them: selected, and reaching into
  // the window.
  template <typename T>
  bool Takes(std::int64_t line, float code, const T* x, const T* y, std::int32_t count) const {
    return Selects(line, code) && Reaches(x, y, count, core::KindOfCode(code) == core::LineKind::kPieces);
  }

  // Whether the window holds the middle of the box of a line's points, as
  // split gives each line to one window: x0 <= x < x1, y0 <= y < y1, so that
  // windows that tile the plane share no line. In a map base a longitude
  // counts also 360 degrees east and west (a window from -180 to 0 holds a
  // line around 185), and the top edge belongs to a window that reaches the
  // pole. A line without points has no middle: no window holds it.
  bool HoldsMiddle(const PlotBox& line_box, bool map) const;

  // "lines 2-5, codes 5 12, window x 0 .. 10, y 0 .. 5"; empty for the whole.
  std::string Text(Variant variant) const;

 private:
  template <typename T>
  bool SegmentReaches(T x0, T y0, T x1, T y1) const {
    const double ax = static_cast<double>(x0), bx = static_cast<double>(x1);
    const double ay = static_cast<double>(y0), by = static_cast<double>(y1);
    return std::max(ax, bx) >= window->min_x && std::min(ax, bx) <= window->max_x &&
           std::max(ay, by) >= window->min_y && std::min(ay, by) <= window->max_y;
  }
};

}  // namespace linebase
