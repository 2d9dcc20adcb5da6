// linebase compare: what a filter run did to a base: lines and points per
// code, how far the dropped points lie from the kept lines, the crossings the
// thinning made; as text or JSON, and a drawing of both bases over each other.

#include <cmath>

#include "linebase/bases/text_files.h"
#include "linebase/formats/svg.h"
#include "linebase/report/commands.h"
#include "linebase/report/quality_report.h"
#include "linebase/report/report_forms.h"
#include "linebase/report/run_bases.h"
#include "platform/memory_console.h"
#include "platform/number_text.h"
#include "platform/text_items.h"
#include "projlib/projection_parameters.h"

namespace linebase {
namespace {

// Which lines a drawing of a run shows: those the part selects, a line of
// AFTER by the line of BEFORE it stands for (by its own number when it
// stands for none).
class RunPart {
 public:
  // Both arguments are held by reference, so the part and the matching must outlive this object.
  // DrawBoth builds it on its stack from its own arguments.
  RunPart(const DrawingPart& part, const std::optional<LineMatching>& matching)
      : part_(part), matching_(matching) {}

  bool Before(std::int64_t line, float code) const { return part_.Selects(line, code); }
  bool After(std::int64_t line, float code) const {
    std::int64_t number = line;
    if (matching_ && matching_->pairings[static_cast<std::size_t>(line)].before_line != 0) {
      number = matching_->pairings[static_cast<std::size_t>(line)].before_line;
    }
    return part_.Selects(number, code);
  }

 private:
  const DrawingPart& part_;
  const std::optional<LineMatching>& matching_;
};

// Calls draw(number, line) for each line of the base that selects takes.
template <typename T, typename Selects, typename Draw>
void EachSelectedLine(InputBase<T>& base, Selects&& selects, Draw&& draw) {
  // One Line serves the whole pass and is refilled for each number, so draw must use it at once
  // and keep no pointer into it.
  Line<T> line;
  const std::int64_t lines = base.LinesToVisit();
  for (std::int64_t i = 1; i <= lines; ++i) {
    base.ReadLine(i, line);
    if (selects(i, line.record.LineCode)) draw(i, line);
  }
}

// The data-line written here is the base's own number: a line of AFTER carries its number in
// AFTER, even when it was selected by the line of BEFORE it stands for.
template <typename T, typename Selects>
void DrawBase(InputBase<T>& base, SvgDrawing& drawing, std::string_view group, Selects&& selects) {
  drawing.BeginGroup(group);
  EachSelectedLine(base, selects, [&](std::int64_t i, const Line<T>& line) {
    const std::string attributes =
        "data-line=\"" + std::to_string(i) + "\" data-code=\"" + Shortest(line.record.LineCode) + "\"";
    const bool pieces = core::KindOfCode(line.record.LineCode) == core::LineKind::kPieces;
    const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
    drawing.Path(attributes, x, y, line.count, pieces);
  });
  drawing.EndGroup();
}

// Widens the box it is given instead of starting afresh, so calls for both bases with one box give
// their union. When nothing is selected the box stays as it was.
template <typename T, typename Selects>
void AddToBox(InputBase<T>& base, Selects&& selects, PlotBox& box) {
  EachSelectedLine(base, selects, [&](std::int64_t, const Line<T>& line) {
    const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
    for (std::int32_t k = 0; k < line.count; ++k)
      box.Add(static_cast<double>(x[k]), static_cast<double>(y[k]));
  });
}

template <typename T>
void DrawBoth(platform::FileSystem& files, InputBase<T>& before, InputBase<T>& after,
              const QualityReport& report, const std::string& svg, const DrawingPart& part) {
  const RunPart run_part(part, report.matching);
  const auto of_before = [&](std::int64_t line, float code) { return run_part.Before(line, code); };
  const auto of_after = [&](std::int64_t line, float code) { return run_part.After(line, code); };
  PlotBox box;
  // The box must be settled before the SvgDrawing is made. A given window wins over codes and
  // lines; a whole drawing takes the boxes the report already has; any other part costs an extra
  // pass over both bases to measure the selected lines.
  if (part.window) {
    box = *part.window;
  } else if (part.Whole()) {
    box = report.before_box;
    box.Add(report.after_box);
  } else {
    AddToBox(before, of_before, box);
    AddToBox(after, of_after, box);
  }
  // The colours and widths are repeated in the groups drawn below and must change together with
  // them. The totals come from the report, which knows nothing of the selection, so they are not
  // the points of the drawn part.
  const std::vector<LegendEntry> legend = {
      {"#9cc3e6", 4,
       "before: " + report.before_name + ", " + std::to_string(report.before_total.points) + " points"},
      {"#c0392b", 1,
       "after: " + report.after_name + ", " + std::to_string(report.after_total.points) + " points (" +
           Share(report.after_total.points, report.before_total.points) + " kept)"},
  };
  const std::string shown = part.Text(VariantOf<T>());
  const std::string title = "Before and after: " + report.before_name + " and " + report.after_name +
                            (VariantOf<T>() == Variant::kMap ? " (longitude across, latitude up)" : "") +
                            (shown.empty() ? "" : "; " + shown);
  OutputFile file(files, svg);
  SvgDrawing drawing(file.Stream(), box, title, legend, part.window.has_value());
  // BEFORE goes first and wide, AFTER second and thin: SVG paints later elements on top, so the
  // old line still shows on both sides where the new one follows it.
  DrawBase(before, drawing, "class=\"before\" stroke=\"#9cc3e6\" stroke-width=\"4\"", of_before);
  DrawBase(after, drawing, "class=\"after\" stroke=\"#c0392b\" stroke-width=\"1\"", of_after);
  drawing.Finish();
  // Reached only when both bases were read and drawn without an exception.
  file.Commit();
}

// Equal axes pass, as a sphere. Axes 6378137, 6356752 pass; swapped, they fail b <= a and are
// refused. That a is above 0 follows from the two tests on b.
ReportEllipsoid Axes(double a, double b, const std::string& source) {
  if (!(std::isfinite(a) && std::isfinite(b) && b > 0 && b <= a)) {
    throw Failure(
        "the axes " + Shortest(a) + ", " + Shortest(b) + " of " + source +
        " are no ellipsoid: the semi-major axis first, then a semi-minor one above 0 and not longer");
  }
  return {a, b, source};
}

}  // namespace

// Takes the axes from the option text or from a parameter file, both checked by Axes; with
// neither, the defaults of ReportEllipsoid, which Wgs84Distance uses too. Preview also calls it,
// with only the projection set.
ReportEllipsoid ChooseEllipsoid(platform::FileSystem& files, const RunReading& options) {
  if (options.ellipsoid && options.projection) throw Failure("give --ellipsoid or --projection, not both");
  if (options.ellipsoid) {
    const std::string& text = *options.ellipsoid;
    const std::size_t comma = text.find(',');
    const std::optional<double> a = platform::ParseNumberText<double>(text.substr(0, comma));
    // Without a comma b must stay empty: npos + 1 wraps to 0, so "6378137" alone would be parsed
    // again as b and pass as a sphere.
    const std::optional<double> b =
        comma == std::string::npos ? std::nullopt : platform::ParseNumberText<double>(text.substr(comma + 1));
    if (!a || !b)
      throw Failure("--ellipsoid takes the two axes A,B (semi-major, semi-minor), not \"" + text + "\"");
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
    try {
      projlib::ReadProjectionParameters(reader, console, code, parameters);
    } catch (const platform::RunFailure& failure) {
      throw Failure("cannot read the axes of " + path + ": " + failure.what());
    }
    return Axes(parameters[1], parameters[2], path);
  }
  return ReportEllipsoid{};
}

RunBases LocateRunBases(platform::FileSystem& files, const std::string& before_name,
                        const std::string& after_name, const RunReading& reading, std::string_view command) {
  RunBases bases;
  bases.before = LocateInputBase(files, before_name);
  bases.after = LocateInputBase(files, after_name);
  const VariantChoice before_variant = ChooseVariant(files, bases.before, reading.variant);
  const VariantChoice after_variant = ChooseVariant(files, bases.after, reading.variant);
  if (before_variant.variant != after_variant.variant) {
    throw Failure(bases.before.name + " is a " + std::string(VariantName(before_variant.variant)) +
                  " base and " + bases.after.name + " a " + std::string(VariantName(after_variant.variant)) +
                  " base: " + std::string(command) + " takes two bases of one variant");
  }
  bases.variant = before_variant.variant;
  // Tested before ChooseEllipsoid, so no parameter file is opened for a drawing base.
  if (bases.variant == Variant::kDrawing && (reading.ellipsoid || reading.projection)) {
    throw Failure(std::string(reading.ellipsoid ? "--ellipsoid" : "--projection") +
                  " is for map bases: the deviations of a drawing base are in its own unit");
  }
  bases.ellipsoid = ChooseEllipsoid(files, reading);
  if (reading.tolerance) {
    const std::optional<double> tolerance = platform::ParseNumberText<double>(*reading.tolerance);
    if (!tolerance || !std::isfinite(*tolerance)) {
      throw Failure("--tolerance takes the tolerance of the run, a number, not \"" + *reading.tolerance +
                    "\"");
    }
    const bool axes_given = reading.ellipsoid || reading.projection;
    // The sign is dropped, as it has no effect in the filter work either, where the tolerance is
    // squared. With axes given for a map base, the run's thousandths become the unit of the axes:
    // -500 gives 0.5. Otherwise 500 stays 500.
    bases.tolerance = std::fabs(*tolerance) / (bases.variant == Variant::kMap && axes_given ? 1000.0 : 1.0);
  }
  return bases;
}

// Checks the options before looking for the bases, then builds one report that serves the drawing
// and the text or JSON.
void Compare(platform::FileSystem& files, const std::string& before_name, const std::string& after_name,
             const CompareOptions& options, std::ostream& out) {
  if (options.svg && FileKind(*options.svg) != ".svg") {
    throw Failure("the drawing of compare is an SVG file: name it .svg");
  }
  if (!options.svg && !options.part.Whole())
    throw Failure("--window, --codes and --lines choose what OUT.svg draws");
  const RunBases bases = LocateRunBases(files, before_name, after_name, options.reading, "compare");
  if (options.svg) {
    // Checked for both bases before the report is built, so a refused drawing name costs no pass
    // over the lines.
    for (const BaseLocation* base : {&bases.before, &bases.after})
      RefuseWritingOver(files, *base, *options.svg);
  }
  WithCoordinateType(bases.variant, [&]<typename T>() {
    InputBase<T> was(files, bases.before);
    InputBase<T> is(files, bases.after);
    ReportOptions report_options;
    report_options.ellipsoid = bases.ellipsoid;
    report_options.tolerance = bases.tolerance;
    // Only a selection by line number needs the pairing of AFTER with BEFORE. Without it RunPart
    // falls back on AFTER's own numbers.
    report_options.matching = options.part.lines.has_value();
    const QualityReport report = BuildQualityReport(was, is, report_options);
    // Drawn before anything goes to out, so when the drawing fails no report has been printed.
    if (options.svg) DrawBoth(files, was, is, report, *options.svg, options.part);
    if (options.json) {
      out << ReportJson(report, options.svg).dump(2) << '\n';
      return;
    }
    WriteReportText(report, out);
    if (options.svg) out << "drawing " << *options.svg << '\n';
  });
}

}  // namespace linebase
