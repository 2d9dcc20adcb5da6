// linebase compare: what a filter run did to a base: lines and points per
// code, how far the dropped points lie from the kept lines, the crossings the
// thinning made; as text or JSON, and a drawing of both bases over each other.

#include <cmath>

#include "linebase/commands.h"
#include "linebase/quality_report.h"
#include "linebase/report_forms.h"
#include "linebase/svg.h"
#include "linebase/text_files.h"
#include "platform/console.h"
#include "platform/memory_console.h"
#include "platform/text_items.h"
#include "projlib/projection_parameters.h"

namespace linebase {
namespace {

// Compare settles everything that can be refused first: the drawing's extension, the variant of
// each base, the ellipsoid. Only then does it open both bases with one coordinate type and build a
// single QualityReport from them. DrawBoth has to come after that report, since it takes its
// frame, names and point totals from it and then reads both bases again line by line through
// DrawBase. The report goes to the output stream last, as text or as JSON.
template <typename T>
void DrawBase(InputBase<T>& base, SvgDrawing& drawing, std::string_view group) {
  drawing.BeginGroup(group);
  Line<T> line;
  const std::int64_t lines = base.LinesToVisit();
  for (std::int64_t i = 1; i <= lines; ++i) {
    base.ReadLine(i, line);
    const std::string attributes =
        "data-line=\"" + std::to_string(i) + "\" data-code=\"" + Shortest(line.record.LineCode) + "\"";
    const bool pieces = core::KindOfCode(line.record.LineCode) == core::LineKind::kPieces;
    // x and y point into the buffers of line, which the next ReadLine refills, so the path has to
    // be drawn within the same turn.
    const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
    drawing.Path(attributes, x, y, line.count, pieces);
  }
  drawing.EndGroup();
}

template <typename T>
void DrawBoth(platform::FileSystem& files, InputBase<T>& before, InputBase<T>& after, const QualityReport& report,
              const std::string& svg) {
  // The frame starts as the extent of the first base and grows by that of the second, so both are
  // drawn to one scale and neither falls outside.
  PlotBox box = report.before_box;
  box.Add(report.after_box);
  // Colours and widths here repeat the stroke attributes passed to DrawBase below; change them
  // together or the legend no longer matches the lines.
  const std::vector<LegendEntry> legend = {
      {"#9cc3e6", 4, "before: " + report.before_name + ", " + std::to_string(report.before_total.points) + " points"},
      {"#c0392b", 1, "after: " + report.after_name + ", " + std::to_string(report.after_total.points) + " points (" +
                         Share(report.after_total.points, report.before_total.points) + " kept)"},
  };
  const std::string title = "Before and after: " + report.before_name + " and " + report.after_name +
                            (VariantOf<T>() == Variant::kMap ? " (longitude across, latitude up)" : "");
  OutputFile file(files, svg);
  SvgDrawing drawing(file.Stream(), box, title, legend);
  // SVG paints later shapes over earlier ones, so the wide pale lines must go first. Where both
  // bases coincide, the red stroke of 1 lies on the blue one of 4 and 1.5 of blue shows on either
  // side.
  DrawBase(before, drawing, "class=\"before\" stroke=\"#9cc3e6\" stroke-width=\"4\"");
  DrawBase(after, drawing, "class=\"after\" stroke=\"#c0392b\" stroke-width=\"1\"");
  drawing.Finish();
  file.Commit();
}

ReportEllipsoid Axes(double a, double b, const std::string& source) {
  // b > 0 with b <= a also forces a above 0, and equal axes pass as a sphere. Axes given in the
  // wrong order fail on b <= a: 6356752,6378137 is refused.
  if (!(std::isfinite(a) && std::isfinite(b) && b > 0 && b <= a)) {
    throw Failure("the axes " + Shortest(a) + ", " + Shortest(b) + " of " + source +
                  " are no ellipsoid: the semi-major axis first, then a semi-minor one above 0 and not longer");
  }
  return {a, b, source};
}

// WGS 84, or the axes of --ellipsoid A,B, or of a projection-parameter file
// (slots 1 and 2, in the file's unit), read by the parameter reader of the
// projections.
ReportEllipsoid ChooseEllipsoid(platform::FileSystem& files, const CompareOptions& options) {
  if (options.ellipsoid && options.projection) throw Failure("give --ellipsoid or --projection, not both");
  if (options.ellipsoid) {
    const std::string& text = *options.ellipsoid;
    const std::size_t comma = text.find(',');
    // Without a comma, find gives npos and substr takes the whole text, so a may still parse; b is
    // then empty and the check below refuses the option. In "6378137,6356752" the comma is at 7,
    // so b is read from position 8.
    const std::optional<double> a = platform::ParseNumberText<double>(text.substr(0, comma));
    const std::optional<double> b =
        comma == std::string::npos ? std::nullopt : platform::ParseNumberText<double>(text.substr(comma + 1));
    if (!a || !b) throw Failure("--ellipsoid takes the two axes A,B (semi-major, semi-minor), not \"" + text + "\"");
    return Axes(*a, *b, "--ellipsoid");
  }
  if (options.projection) {
    const std::string& path = *options.projection;
    const std::optional<std::string> contents = files.ReadTextFile(path);
    if (!contents) throw Failure("cannot open " + path);
    platform::TextItemReader reader(path, *contents);
    platform::MemoryConsole console;
    int code = 0;
    projlib::ProjectionParameters parameters;
    // A RunFailure of the parameter reader is turned into the Failure used by the rest of this
    // command, with the path of the file added.
    try {
      projlib::ReadProjectionParameters(reader, console, code, parameters);
    } catch (const platform::RunFailure& failure) {
      throw Failure("cannot read the axes of " + path + ": " + failure.what());
    }
    return Axes(parameters[1], parameters[2], path);
  }
  return ReportEllipsoid{};
}

}  // namespace

void Compare(platform::FileSystem& files, const std::string& before_name, const std::string& after_name,
             const CompareOptions& options, std::ostream& out) {
  if (options.svg && FileKind(*options.svg) != ".svg") {
    throw Failure("the drawing of compare is an SVG file: name it .svg");
  }
  const BaseLocation before = LocateInputBase(files, before_name);
  const BaseLocation after = LocateInputBase(files, after_name);
  const VariantChoice before_variant = ChooseVariant(files, before, options.variant);
  const VariantChoice after_variant = ChooseVariant(files, after, options.variant);
  if (before_variant.variant != after_variant.variant) {
    throw Failure(before.name + " is a " + std::string(VariantName(before_variant.variant)) + " base and " +
                  after.name + " a " + std::string(VariantName(after_variant.variant)) +
                  " base: compare takes two bases of one variant");
  }
  // The variants are equal by now, so testing the first base covers both.
  if (before_variant.variant == Variant::kDrawing && (options.ellipsoid || options.projection)) {
    throw Failure(std::string(options.ellipsoid ? "--ellipsoid" : "--projection") +
                  " is for map bases: the deviations of a drawing base are in its own unit");
  }
  const ReportEllipsoid ellipsoid = ChooseEllipsoid(files, options);
  // One T serves both bases, which holds only because differing variants were refused above.
  WithCoordinateType(before_variant.variant, [&]<typename T>() {
    InputBase<T> was(files, before);
    InputBase<T> is(files, after);
    ReportOptions report_options;
    report_options.ellipsoid = ellipsoid;
    const QualityReport report = BuildQualityReport(was, is, report_options);
    if (options.svg) DrawBoth(files, was, is, report, *options.svg);
    if (options.json) {
      // The JSON carries the drawing's name inside the report, so the stream stays one JSON
      // document; the return skips the text form and its closing "drawing" line.
      out << ReportJson(report, options.svg).dump(2) << '\n';
      return;
    }
    WriteReportText(report, out);
    if (options.svg) out << "drawing " << *options.svg << '\n';
  });
}

}  // namespace linebase
