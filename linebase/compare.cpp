// linebase compare: what a filter run did to a base, per code, and a drawing
// of both bases over each other.

#include <cstdio>

#include "linebase/commands.h"
#include "linebase/report.h"
#include "linebase/summary.h"
#include "linebase/svg.h"
#include "linebase/text_files.h"

namespace linebase {
namespace {

std::string Share(std::int64_t kept, std::int64_t of) {
  if (of == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(kept) / static_cast<double>(of));
  return text;
}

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
    const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
    drawing.Path(attributes, x, y, line.count, pieces);
  }
  drawing.EndGroup();
}

std::string Headline(const std::string& name, Variant variant, std::int64_t lines, std::int64_t points) {
  return name + ": " + std::string(VariantName(variant)) + " base, " + std::to_string(lines) + " lines, " +
         std::to_string(points) + " points";
}

template <typename T>
void CompareBases(platform::FileSystem& files, InputBase<T>& before, InputBase<T>& after,
                  const std::optional<std::string>& svg, std::ostream& out) {
  const Summary<T> was = Summarise(before);
  const Summary<T> is = Summarise(after);
  out << "before  " << Headline(before.Location().name, VariantOf<T>(), was.lines, was.points) << '\n'
      << "after   " << Headline(after.Location().name, VariantOf<T>(), is.lines, is.points) << '\n';

  std::map<float, std::pair<Tally, Tally>, CodeOrder> codes;
  for (const auto& [code, tally] : was.by_code) codes[code].first = tally;
  for (const auto& [code, tally] : is.by_code) codes[code].second = tally;
  Table table({{"code", true},
               {"kind", false},
               {"lines before", true},
               {"lines after", true},
               {"points before", true},
               {"points after", true},
               {"kept", true}});
  for (const auto& [code, tallies] : codes) {
    const auto& [then, now] = tallies;
    table.Add({Shortest(code), std::string(KindName(core::KindOfCode(code))), std::to_string(then.lines),
               std::to_string(now.lines), std::to_string(then.points), std::to_string(now.points),
               now.lines == 0 ? "-" : Share(now.points, then.points)});
  }
  table.Add({"all", "", std::to_string(was.lines), std::to_string(is.lines), std::to_string(was.points),
             std::to_string(is.points), Share(is.points, was.points)});
  table.Write(out, "");

  if (!svg) return;
  PlotBox box = was.box.template As<double>();
  box.Add(is.box.template As<double>());
  const std::vector<LegendEntry> legend = {
      {"#9cc3e6", 4, "before: " + before.Location().name + ", " + std::to_string(was.points) + " points"},
      {"#c0392b", 1, "after: " + after.Location().name + ", " + std::to_string(is.points) + " points (" +
                         Share(is.points, was.points) + " kept)"},
  };
  const std::string title = "Before and after: " + before.Location().name + " and " + after.Location().name +
                            (VariantOf<T>() == Variant::kMap ? " (longitude across, latitude up)" : "");
  OutputFile file(files, *svg);
  SvgDrawing drawing(file.Stream(), box, title, legend);
  DrawBase(before, drawing, "class=\"before\" stroke=\"#9cc3e6\" stroke-width=\"4\"");
  DrawBase(after, drawing, "class=\"after\" stroke=\"#c0392b\" stroke-width=\"1\"");
  drawing.Finish();
  file.Commit();
  out << "drawing " << *svg << '\n';
}

}  // namespace

void Compare(platform::FileSystem& files, const std::string& before_name, const std::string& after_name,
             const std::optional<std::string>& svg, std::optional<Variant> variant, std::ostream& out) {
  if (svg && FileKind(*svg) != ".svg") throw Failure("the drawing of compare is an SVG file: name it .svg");
  const BaseLocation before = LocateInputBase(files, before_name);
  const BaseLocation after = LocateInputBase(files, after_name);
  const VariantChoice before_variant = ChooseVariant(files, before, variant);
  const VariantChoice after_variant = ChooseVariant(files, after, variant);
  if (before_variant.variant != after_variant.variant) {
    throw Failure(before.name + " is a " + std::string(VariantName(before_variant.variant)) + " base and " +
                  after.name + " a " + std::string(VariantName(after_variant.variant)) +
                  " base: compare takes two bases of one variant");
  }
  WithCoordinateType(before_variant.variant, [&]<typename T>() {
    InputBase<T> was(files, before);
    InputBase<T> is(files, after);
    CompareBases(files, was, is, svg, out);
  });
}

}  // namespace linebase
