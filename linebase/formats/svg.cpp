/*
 * Writes an SVG document front to back, straight to a stream. The constructor derives scale and
 * offsets from the plot box and the number of legend entries, then writes the opening tags, title,
 * legend and, when clipping, the clip rectangle. Groups of paths follow: Path in the header runs
 * BeginPath, PathPoint and EndPath, which share two flags that choose the path letters. Each
 * BeginGroup needs its EndGroup, and Finish comes last, as it closes the root element and flushes.
 */
#include "linebase/formats/svg.h"

#include <algorithm>
#include <cmath>

namespace linebase {
namespace {

constexpr double kPlotSize = 1000;
constexpr double kMargin = 20;
constexpr double kLegendLine = 18;

}  // namespace

SvgDrawing::SvgDrawing(std::ostream& out, const PlotBox& box, const std::string& title,
                       const std::vector<LegendEntry>& legend, bool clip)
    : text_(out), box_(box), clip_(clip) {
  // An empty box becomes the single point 0,0, so both sides are 0 and the scale falls to 1.
  if (box_.empty) box_.Add(0, 0);
  const double width = box_.max_x - box_.min_x;
  const double height = box_.max_y - box_.min_y;
  const double larger = std::max(width, height);
  // Differences of huge coordinates may overflow; such a drawing is drawn
  // at scale 1 around its corner rather than not at all.
  scale_ = (larger > 0 && std::isfinite(larger)) ? kPlotSize / larger : 1;
  // The longer side takes 1000 units: a box of 200 by 50 gets scale 5 and a plot of 1000 by 250.
  // With two legend entries top_ is 20 + 18 * 3 = 74, and the canvas 1040 by 344.
  const double plot_width = std::isfinite(width * scale_) ? width * scale_ : kPlotSize;
  plot_height_ = std::isfinite(height * scale_) ? height * scale_ : kPlotSize;
  left_ = kMargin;
  top_ = kMargin + kLegendLine * static_cast<double>(legend.size() + 1);
  const double canvas_width = std::ceil(std::max(plot_width, 360.0) + 2 * kMargin);
  const double canvas_height = std::ceil(top_ + plot_height_ + kMargin);

  text_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  text_.Fixed(canvas_width, 0);
  text_ << "\" height=\"";
  text_.Fixed(canvas_height, 0);
  text_ << "\" viewBox=\"0 0 ";
  text_.Fixed(canvas_width, 0);
  text_ << ' ';
  text_.Fixed(canvas_height, 0);
  text_ << "\">\n<title>" << EscapeXml(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<g font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<text x=\"" << static_cast<std::int64_t>(kMargin) << "\" y=\""
        << static_cast<std::int64_t>(kMargin + 4) << "\" font-weight=\"bold\">" << EscapeXml(title)
        << "</text>\n";
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const double y = kMargin + kLegendLine * static_cast<double>(i + 1);
    text_ << "<line x1=\"" << static_cast<std::int64_t>(kMargin) << "\" x2=\""
          << static_cast<std::int64_t>(kMargin + 30) << "\" y1=\"";
    text_.Fixed(y, 1);
    text_ << "\" y2=\"";
    text_.Fixed(y, 1);
    text_ << "\" stroke=\"" << EscapeXml(legend[i].colour) << "\" stroke-width=\"";
    text_.Fixed(legend[i].width, 2);
    text_ << "\"/><text x=\"" << static_cast<std::int64_t>(kMargin + 38) << "\" y=\"";
    text_.Fixed(y + 4, 1);
    text_ << "\">" << EscapeXml(legend[i].text) << "</text>\n";
  }
  text_ << "</g>\n";
  if (clip_) {
    text_ << "<defs><clipPath id=\"plot\"><rect";
    // In canvas units, as PathPoint writes them; BeginGroup refers to this rectangle by its id.
    const std::pair<std::string_view, double> corner[] = {
        {"x", left_}, {"y", top_}, {"width", plot_width}, {"height", plot_height_}};
    for (const auto& [name, value] : corner) {
      text_ << ' ' << name << "=\"";
      text_.Fixed(value, 2);
      text_ << '"';
    }
    text_ << "/></clipPath></defs>\n";
  }
}

void SvgDrawing::BeginGroup(std::string_view attributes) {
  text_ << "<g fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\" "
        << (clip_ ? "clip-path=\"url(#plot)\" " : "") << attributes << ">\n";
}

void SvgDrawing::EndGroup() { text_ << "</g>\n"; }

void SvgDrawing::BeginPath(std::string_view attributes) {
  text_ << "<path " << attributes << " vector-effect=\"non-scaling-stroke\" d=\"";
  first_in_path_ = true;
  after_move_ = false;
}

void SvgDrawing::PathPoint(double x, double y, bool move) {
  if (move) {
    text_ << (first_in_path_ ? "M" : " M");
  } else {
    // Only the first point after a move writes L; SVG reads the bare pairs after it as further
    // line segments.
    text_ << (after_move_ ? " L" : " ");
  }
  after_move_ = move;
  first_in_path_ = false;
  text_.Fixed(left_ + (x - box_.min_x) * scale_, 2);
  text_ << ',';
  // SVG's y grows downwards, so min_y lands on the plot's bottom edge and max_y on its top.
  text_.Fixed(top_ + plot_height_ - (y - box_.min_y) * scale_, 2);
}

void SvgDrawing::EndPath(std::int32_t count) {
  // A lone point is drawn as a dot: a zero-length segment with round caps.
  if (count == 1) text_ << " l0,0";
  text_ << "\"/>\n";
}

void SvgDrawing::Finish() {
  text_ << "</svg>\n";
  text_.Flush();
}

// The index goes into the table unchecked, so it must be 0, 1 or 2.
std::string_view KindColour(int kind_index) {
  static constexpr std::string_view kColours[] = {"#1f5fbf", "#2a9d3a", "#8a8a8a"};
  return kColours[kind_index];
}

}  // namespace linebase
