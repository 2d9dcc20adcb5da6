// linebase export: a base as GeoJSON, CSV or an SVG drawing, written line by
// line so that a large base never sits in memory as text.

#include <nlohmann/json.hpp>

#include "core/line_kind.h"
#include "linebase/bases/input_base.h"
#include "linebase/bases/line_parts.h"
#include "linebase/bases/summary.h"
#include "linebase/bases/text_files.h"
#include "linebase/formats/commands.h"
#include "linebase/formats/export.h"
#include "linebase/formats/svg.h"
#include "platform/quoted_text.h"

namespace linebase {
namespace {

// GeoJSON and CSV give positions as x, y: longitude before latitude in map
// bases.
template <typename T>
void Position(TextWriter& text, T first, T second, char separator) {
  // A map base stores latitude first, so a stored pair 52, 13 with a comma as separator comes out
  // as 13,52.
  const core::XYPair<T> point = core::StoredToXY<T>(first, second);
  text << point.x << separator << point.y;
}

// The plural is made by adding an s, so what must be a word that takes one: 1 gives "1 line", 0
// gives "0 lines".
std::string Count(std::int64_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

// A JSON string; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Writes the JSON piece by piece, so the brackets opened in one branch must be closed in the same
// one. The base's headers go into an extra "linebase" member ahead of the features; GeoJSON allows
// such members, and readers that don't know it can ignore it.
template <typename T>
void WriteGeoJson(InputBase<T>& base, std::ostream& out, const DrawingPart& part, ExportWarnings& warnings) {
  const core::BaseHeaders<T>& headers = base.Headers();
  TextWriter text(out);
  text << "{\"type\":\"FeatureCollection\",\n\"linebase\":{\"variant\":\"" << VariantName(VariantOf<T>())
       << "\",\"base\":" << JsonString(ShortName(base.Location())) << ",\"header_block\":\""
       << Hex(headers.PointHeaderBlock.data(), headers.PointHeaderBlock.size()) << "\",\"control_points\":[";
  for (std::size_t i = 0; i < 4; ++i) {
    text << (i == 0 ? "[" : ",[");
    Position(text, headers.ControlPoints[i].first, headers.ControlPoints[i].second, ',');
    text << ']';
  }
  text << "]},\n\"features\":[";
  LineParts parts;
  EachLineOfPart(base, part, &warnings, [&](const Line<T>& line) {
    const core::LineIndexRecord& record = line.record;
    const std::int64_t i = line.number;
    // EachLineOfPart notes a line before it calls this lambda, so warnings.lines is 1 during the
    // first feature and the comma is left out just there. This needs warnings to start at zero and
    // the noting to stay ahead of the call. With no lines taken, the array closes empty and is
    // still valid.
    text << (warnings.lines == 1 ? "\n" : ",\n") << "{\"type\":\"Feature\",\"id\":" << i
         << ",\"properties\":{\"line\":" << i << ",\"code\":" << record.LineCode
         << ",\"aux1\":" << record.Auxiliary1 << ",\"aux2\":" << record.Auxiliary2 << "},\"geometry\":";
    // GeoJSON allows a null geometry, so a line without points keeps its number, code and
    // auxiliaries.
    if (line.count == 0) {
      text << "null}";
      return;
    }
    // A LineString needs at least two positions, so a single point is written as a Point.
    if (line.count == 1) {
      text << "{\"type\":\"Point\",\"coordinates\":[";
      Position(text, line.first[0], line.second[0], ',');
      text << "]}}";
      return;
    }
    PartsOfLine(record.LineCode, line.first.data(), line.second.data(), line.count, parts);
    // The loop below opens and closes one array for each part. That is all a LineString needs; a
    // MultiLineString holds its parts in one more array, opened here and closed by the extra
    // bracket after the loop.
    text << (parts.rings ? "{\"type\":\"MultiLineString\",\"coordinates\":["
                         : "{\"type\":\"LineString\",\"coordinates\":");
    std::int32_t start = 0;
    // Each end is one past the last point of its part, and the next part starts there: ends 4 and
    // 9 give points 0 to 3, then 4 to 8.
    for (const std::int32_t end : parts.ends) {
      text << (start == 0 ? "[" : ",[");
      for (std::int32_t k = start; k < end; ++k) {
        text << (k == start ? "[" : ",[");
        Position(text, line.first[k], line.second[k], ',');
        text << ']';
      }
      text << ']';
      start = end;
    }
    text << (parts.rings ? "]}}" : "}}");
  });
  text << "\n]}\n";
}

// Keeps a name on its one comment line: a line break in it would end the comment and leave the
// rest to be read as data. The cast matters where char is signed, since a UTF-8 byte such as 0xC3
// would count as -61 there and be replaced too.
std::string CommentText(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return shown;
}

// Comment lines with the headers come first, then the column names, then a row for each point.
// Code and auxiliaries are repeated on every row of a line, so each row can be read by itself.
template <typename T>
void WriteCsv(InputBase<T>& base, std::ostream& out, const DrawingPart& part, ExportWarnings& warnings) {
  const core::BaseHeaders<T>& headers = base.Headers();
  TextWriter text(out);
  text << "# linebase " << VariantName(VariantOf<T>()) << " base " << CommentText(base.Location().name)
       << '\n'
       << "# header_block " << Hex(headers.PointHeaderBlock.data(), headers.PointHeaderBlock.size()) << '\n';
  for (std::size_t i = 0; i < 4; ++i) {
    text << "# control_point " << static_cast<std::int64_t>(i + 1) << ' ';
    Position(text, headers.ControlPoints[i].first, headers.ControlPoints[i].second, ' ');
    text << '\n';
  }
  text << (VariantOf<T>() == Variant::kMap ? "line,code,point,longitude,latitude,aux1,aux2\n"
                                           : "line,code,point,x,y,aux1,aux2\n");
  EachLineOfPart(base, part, &warnings, [&](const Line<T>& line) {
    const core::LineIndexRecord& record = line.record;
    const std::int64_t i = line.number;
    // The four commas after the code leave point and both coordinates empty, which keeps the row
    // at seven columns.
    if (line.count == 0) {
      // A line without points still has its record: one row, no point.
      text << i << ',' << record.LineCode << ",,,," << record.Auxiliary1 << ',' << record.Auxiliary2 << '\n';
      return;
    }
    for (std::int32_t k = 0; k < line.count; ++k) {
      text << i << ',' << record.LineCode << ',' << static_cast<std::int64_t>(k + 1) << ',';
      Position(text, line.first[k], line.second[k], ',');
      text << ',' << record.Auxiliary1 << ',' << record.Auxiliary2 << '\n';
    }
  });
}

// The points of a line as drawn: x across, y up (longitude, latitude in a
// map base).
template <typename T>
core::XYPair<const T*> PlotAxes(const Line<T>& line) {
  // Nothing is copied: the pointers lead into the line's own buffers and hold only until that line
  // is read again.
  return core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
}

template <typename T>
void WriteSvg(InputBase<T>& base, std::ostream& out, ExportWarnings& warnings, const DrawingPart& part) {
  // First pass: the extent and the lines of each kind, for the scale and the
  // legend; the second draws.
  PlotBox box;
  std::array<Tally, 3> kinds{};
  EachLineOfPart(base, part, &warnings, [&](const Line<T>& line) {
    const auto [x, y] = PlotAxes(line);
    for (std::int32_t k = 0; k < line.count; ++k)
      box.Add(static_cast<double>(x[k]), static_cast<double>(y[k]));
    Tally& kind = kinds[KindIndex(core::KindOfCode(line.record.LineCode))];
    ++kind.lines;
    kind.points += line.count;
  });
  // In the order of KindIndex, because entry k is joined with kinds[k] and KindColour(k) below.
  static constexpr std::string_view kKindLegend[] = {"whole-line codes 1-99", "piece codes 400-499",
                                                     "copied codes (all others)"};
  std::vector<LegendEntry> legend;
  for (int k = 0; k < 3; ++k) {
    legend.push_back({std::string(KindColour(k)), 2,
                      std::string(kKindLegend[k]) + ": " +
                          Count(kinds[static_cast<std::size_t>(k)].lines, "line") + ", " +
                          Count(kinds[static_cast<std::size_t>(k)].points, "point")});
  }
  const std::string shown = part.Text(VariantOf<T>());
  // The totals come from the first pass, which has noted each line taken, those without points
  // included.
  const std::string title = base.Location().name + ": " + std::string(VariantName(VariantOf<T>())) +
                            " base, " + Count(warnings.lines, "line") + ", " +
                            Count(warnings.points, "point") +
                            (VariantOf<T>() == Variant::kMap ? " (longitude across, latitude up)" : "") +
                            (shown.empty() ? "" : "; " + shown);
  // A window that was asked for sets the frame; without one, the extent gathered in the first pass
  // does.
  SvgDrawing drawing(out, part.window.value_or(box), title, legend, part.window.has_value());
  drawing.BeginGroup("stroke-width=\"1.2\"");
  // No warnings are passed this time: noting the lines again would double the counts, and 10 lines
  // would be reported as 20.
  EachLineOfPart(base, part, nullptr, [&](const Line<T>& line) {
    const core::LineKind kind = core::KindOfCode(line.record.LineCode);
    const std::string attributes = "class=\"" + std::string(KindName(kind)) + "\" stroke=\"" +
                                   std::string(KindColour(static_cast<int>(KindIndex(kind)))) +
                                   "\" data-line=\"" + std::to_string(line.number) + "\" data-code=\"" +
                                   Shortest(line.record.LineCode) + "\"";
    const auto [x, y] = PlotAxes(line);
    drawing.Path(attributes, x, y, line.count, kind == core::LineKind::kPieces);
  });
  drawing.EndGroup();
  drawing.Finish();
}

}  // namespace

void ExportWarnings::Tell(const std::string& base, std::ostream& err) const {
  // Note leaves out lines whose record is of the form written for a line without points, so those
  // alone bring no message here.
  if (unreadable > 0) {
    err << "linebase: " << unreadable << " line(s) of " << platform::QuotedText(base)
        << " have no readable points (see linebase info); exported with their code and no points\n";
  }
  if (cut > 0) {
    err << "linebase: " << cut << " line(s) of " << platform::QuotedText(base)
        << " run past the end of the point file; exported with the points up to its end\n";
  }
}

void Export(platform::FileSystem& files, const std::string& base_name, const std::string& output,
            const std::optional<std::string>& format, std::optional<Variant> variant, std::ostream& out,
            std::ostream& err, const DrawingPart& part) {
  const std::string kind = FileKind(output);
  // A given format leads to GDAL even where the extension is one of these four: out.csv with
  // --format CSV is written by the GDAL driver, not by WriteCsv.
  const bool native = !format && (kind == ".geojson" || kind == ".json" || kind == ".csv" || kind == ".svg");
  const std::optional<std::string> driver = native ? std::nullopt : GdalWriterFor(output, format);
  // Reached without a driver only when the extension told nothing; a --format that GDAL can't
  // write has already thrown in GdalWriterFor.
  if (!native && !driver) {
    throw Failure(
        "cannot tell what to write to " + output +
        ": name it .geojson, .csv or .svg, or by the extension of a vector format GDAL writes (.gpkg, "
        ".shp, .fgb, .kml, .gml ...), or give --format DRIVER");
  }
  const BaseLocation location = LocateInputBase(files, base_name);
  // Has to come before any output is created, as the output might be one of the files the base is
  // read from.
  RefuseWritingOver(files, location, output);
  const VariantChoice choice = ChooseVariant(files, location, variant);
  // Lives outside the lambda because the messages after it need the counts, whichever writer
  // filled them.
  ExportWarnings warnings;
  WithCoordinateType(choice.variant, [&]<typename T>() {
    InputBase<T> base(files, location);
    // WriteWithGdal puts its own files in place, so no OutputFile is opened on this path. The
    // return leaves only the lambda; the messages below still follow.
    if (driver) {
      WriteWithGdal(files, base, output, *driver, part, warnings);
      return;
    }
    OutputFile file(files, output);
    if (kind == ".csv") {
      WriteCsv(base, file.Stream(), part, warnings);
    } else if (kind == ".svg") {
      WriteSvg(base, file.Stream(), warnings, part);
    } else {
      WriteGeoJson(base, file.Stream(), part, warnings);
    }
    // Reached only when the writer has returned; an exception on the way skips the commit and the
    // messages after it.
    file.Commit();
  });
  warnings.Tell(location.name, err);
  const std::string shown = part.Text(choice.variant);
  out << "export " << output << ": " << Plural(warnings.lines, "line", "lines") << ", "
      << Plural(warnings.points, "point", "points") << " of " << location.name
      << (shown.empty() ? "" : " (" + shown + ")") << '\n';
}

}  // namespace linebase
