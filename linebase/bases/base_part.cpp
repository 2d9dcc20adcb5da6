/*
 * Decides which lines belong to a part of a base and words that part for messages. Selects asks
 * only the line number and code, HoldsMiddle only the window, so a caller that wants the full
 * restriction combines their answers.
 */
#include "linebase/bases/base_part.h"

#include <algorithm>

#include "core/map_position.h"

namespace linebase {

bool BasePart::Selects(std::int64_t line, float code) const {
  // Both ends of the range belong to it.
  if (lines && (line < lines->first || line > lines->last)) return false;
  return codes.empty() || std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool BasePart::HoldsMiddle(const PlotBox& line_box, bool map) const {
  if (!window) return true;
  if (line_box.empty) return false;
  const double x = line_box.min_x + (line_box.max_x - line_box.min_x) / 2;
  const double y = line_box.min_y + (line_box.max_y - line_box.min_y) / 2;
  // No window lies above the pole, so without this a middle exactly on it would belong to none.
  const bool top_closed = map && window->max_y >= core::kLargestLatitude;
  // Written as a negated test so that a NaN middle is refused too.
  if (!(y >= window->min_y && (y < window->max_y || (top_closed && y == window->max_y)))) return false;
  const auto across = [&](double at) { return at >= window->min_x && at < window->max_x; };
  // A window from 170 to 190 holds a middle at -175, as -175 + 360 = 185.
  return across(x) || (map && (across(x - 360) || across(x + 360)));
}

std::string BasePart::Text(Variant variant) const {
  std::vector<std::string> parts;
  if (lines) {
    const std::string first = std::to_string(lines->first);
    if (lines->last == lines->first) {
      parts.push_back("line " + first);
    } else {
      parts.push_back("lines " + first + "-" + (lines->last == INT64_MAX ? "" : std::to_string(lines->last)));
    }
  }
  if (!codes.empty()) {
    std::string text = codes.size() == 1 ? "code" : "codes";
    for (const float code : codes) {
      text += ' ';
      text += Shortest(code);
    }
    parts.push_back(text);
  }
  if (window) {
    const bool map = variant == Variant::kMap;
    parts.push_back(std::string("window ") + (map ? "longitude " : "x ") + Shortest(window->min_x) + " .. " +
                    Shortest(window->max_x) + (map ? ", latitude " : ", y ") + Shortest(window->min_y) +
                    " .. " + Shortest(window->max_y));
  }
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

}  // namespace linebase
