// linebase import: GeoJSON or CSV into a complete new base.

#include "linebase/formats/import.h"

#include "linebase/bases/text_files.h"
#include "linebase/formats/commands.h"
#include "platform/number_text.h"
#include "platform/quoted_text.h"

namespace linebase {

// Each option stands on its own: one that is not given leaves what the reader put in headers. Both
// are checked in full before their field is touched, so a Failure never leaves a half-written
// block or some of the four points replaced.
template <typename T>
void ApplyHeaderOptions(const ImportOptions& options, core::BaseHeaders<T>& headers) {
  if (options.header_block) {
    auto& block = headers.PointHeaderBlock;
    const std::optional<std::vector<std::uint8_t>> bytes = ParseHex(*options.header_block);
    // A byte takes two hex digits. The length must match exactly, since the copy below writes as
    // many bytes as were parsed and does not look at the end of the block.
    if (!bytes || bytes->size() != block.size()) {
      throw Failure("--header-block needs " + std::to_string(2 * block.size()) + " hex digits (" +
                    std::to_string(block.size()) + " bytes) for a " +
                    std::string(VariantName(options.variant)) + " base");
    }
    std::copy(bytes->begin(), bytes->end(), block.begin());
  }
  if (options.control_points) {
    // Parsed straight as T, the base's own coordinate type, so that a single is not rounded by way
    // of a double.
    std::vector<T> numbers;
    std::string_view rest = *options.control_points;
    for (;;) {
      const std::size_t comma = rest.find(',');
      // For the last number comma is npos, and substr(0, npos) takes all that is left.
      const std::optional<T> number = platform::ParseNumberText<T>(rest.substr(0, comma));
      if (!number) break;
      numbers.push_back(*number);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (numbers.size() != 8 || rest.find(',') != std::string_view::npos) {
      throw Failure(
          "--control-points needs eight numbers X1,Y1,X2,Y2,X3,Y3,X4,Y4 (longitude before latitude in a "
          "map base)");
    }
    // The numbers come in pairs: i = 1 takes numbers[2] and numbers[3], that is X2 and Y2.
    // XYToStored puts x and y into the order the base stores, as the readers do for control points
    // of the input.
    for (std::size_t i = 0; i < 4; ++i) {
      headers.ControlPoints[i] = core::XYToStored<T>(numbers[2 * i], numbers[2 * i + 1]);
    }
  }
}

// The fallback stands in for an absent or null property only. One that is there but does not read
// as a number is an error even with a fallback, so --code N does not hide a faulty value.
float PropertyNumber(const PropertyValue& value, const std::string& property, const std::string& where,
                     std::optional<float> fallback, std::string_view hint) {
  using Kind = PropertyValue::Kind;
  if (value.kind == Kind::kAbsent || value.kind == Kind::kNull) {
    if (fallback) return *fallback;
    throw Failure(where + " has no property \"" + property + "\" (" + std::string(hint) + ")");
  }
  if (value.kind == Kind::kNumber || value.kind == Kind::kText) {
    bool too_large = false;
    if (const std::optional<float> number = platform::ParseNumberText<float>(value.text, &too_large))
      return *number;
    // Too large is told apart from malformed, as the text is then a number that only the single
    // cannot hold.
    if (too_large) {
      throw Failure(where + ": property \"" + property + "\" " + value.text +
                    " is too large for an MBF single");
    }
  }
  // Reached by kOther, which is never parsed, and by numbers or texts that failed to parse. Only a
  // text is quoted in the message.
  throw Failure(where + ": property \"" + property + "\" is not a number" +
                (value.kind == Kind::kText ? " (\"" + value.text + "\")" : ""));
}

// Every path throws, as [[noreturn]] promises; LineDepth in the GeoJSON reader relies on it and
// ends with this call instead of a return.
void RefuseGeometry(const std::string& where, const std::string& type) {
  if (type == "GeometryCollection") {
    throw Failure(where + ": a GeometryCollection cannot be taken; give each of its geometries a feature");
  }
  if (type == "MultiPoint")
    throw Failure(where + ": a MultiPoint geometry cannot be taken; a base holds lines");
  if (type.empty()) throw Failure(where + ": its geometry has no \"type\"");
  throw Failure(where + ": a geometry of type \"" + type + "\" cannot be taken");
}

// The template's body is in this file, so other files can link only to the types instantiated
// here.
template void ApplyHeaderOptions<float>(const ImportOptions&, core::BaseHeaders<float>&);
template void ApplyHeaderOptions<double>(const ImportOptions&, core::BaseHeaders<double>&);

namespace {

// What became of the parts of MultiLineStrings and polygons.
void TellParts(const std::string& name, const PartsReport& parts, std::ostream& out) {
  const std::string input = platform::QuotedText(name);
  if (parts.lines.geometries > 0) {
    out << input << ": " << Plural(parts.lines.parts, "part", "parts") << " of "
        << Plural(parts.lines.geometries, "MultiLineString or polygon", "MultiLineStrings or polygons")
        << " became " << Plural(parts.lines.parts, "line", "lines") << ", a line a part\n";
  }
  // Here a geometry stays one line, so the lines are counted by geometries: 2 polygons with 5
  // rings between them are told as 2 lines, where the message above would tell 5.
  if (parts.rings.geometries > 0) {
    out << input << ": " << Plural(parts.rings.parts, "part", "parts") << " of "
        << Plural(parts.rings.geometries, "MultiLineString or polygon", "MultiLineStrings or polygons")
        << " of piece codes became " << Plural(parts.rings.geometries, "line", "lines")
        << " of closed rings, a line a geometry";
    if (parts.rings_closed > 0) {
      out << " (" << Plural(parts.rings_closed, "open part", "open parts") << " closed by repeating "
          << (parts.rings_closed == 1 ? "its" : "their") << " first point)";
    }
    out << '\n';
  }
}

// The header block and control points that neither the input nor an option
// gave are zero: said, so that a base does not lose them unnoticed.
void TellHeaderNotGiven(const std::string& input, const std::string& base, const HeaderGiven& given,
                        std::ostream& err) {
  if (given.header_block && given.control_points) return;
  // Past the return at least one of the two is missing. When both is false exactly one is, so
  // testing given.header_block alone settles which.
  const bool both = !given.header_block && !given.control_points;
  const std::string what = both                 ? "no header block and no control points"
                           : given.header_block ? "no control points"
                                                : "no header block";
  const std::string options = both                 ? "--header-block and --control-points give them"
                              : given.header_block ? "--control-points gives them"
                                                   : "--header-block gives it";
  err << "linebase: " << input << " carries " << what
      << " of a line data base (as linebase export writes them): " << OutputBaseName(base) << " has "
      << (!given.header_block && given.control_points ? "it" : "them") << " zero (" << options << ")\n";
}

}  // namespace

void Import(platform::FileSystem& files, const std::string& input, const std::string& base_name,
            const ImportOptions& options, std::ostream& out, std::ostream& err) {
  // GeoJSON and CSV by their names are read here, as streams; the rest by
  // GDAL, which opens its sources itself.
  const std::string kind = FileKind(input);
  const bool native = kind == ".geojson" || kind == ".json" || kind == ".csv";
  // Refused rather than ignored, as the two stream readers have no layers to choose from.
  if (native && options.layer) {
    throw Failure("--layer names a layer of a source GDAL reads; " + input + " is read as " +
                  (kind == ".csv" ? "CSV" : "GeoJSON"));
  }
  // Stays empty for a GDAL source; in-> below is reached only on the branches where native holds.
  std::optional<InputFile> in;
  if (native) in.emplace(files, input);
  ImportReport report;
  // All that depends on T happens within this lambda, while report lives outside it and is told
  // after the base is done.
  WithCoordinateType(options.variant, [&]<typename T>() {
    BaseBuilder<T> builder(files, base_name, options.overwrite);
    // Comes before the reading, because the readers hand lines to the builder as they go.
    builder.RefuseWritingOver(input, input);
    // The builder tells the failures of the base in its own words: one of
    // the files here is the input's.
    AsFailure("cannot read", input, [&] {
      if (!native) {
        ReadWithGdal<T>(files, input, options, builder, report);
      } else if (kind == ".csv") {
        ReadCsv<T>(in->Stream(), input, options, builder, report);
      } else {
        ReadGeoJson<T>(in->Stream(), input, options, builder, report);
      }
    });
    // Must follow the reading: the readers write the input's own header fields into the same
    // Headers(), and would overwrite the options if these were applied first.
    ApplyHeaderOptions(options, builder.Headers());
    builder.NoteGiven({options.header_block.has_value(), options.control_points.has_value()});
    builder.Finish();
    TellParts(input, builder.Parts(), out);
    // The GeoJSON reader passes each feature's "line" number to SetLineKey; the CSV reader sets no
    // key and adds lines in row order.
    if (builder.Reordered()) {
      out << input << ": the features came out of the order of their field line; the lines of "
          << OutputBaseName(base_name) << " are in that order\n";
    }
    TellHeaderNotGiven(input, base_name, builder.Given(), err);
    out << "import " << builder.Name() << ": " << Plural(builder.LinesWritten(), "line", "lines") << ", "
        << Plural(builder.PointsWritten(), "point", "points") << " from " << input << '\n';
  });
  // The GeoJSON reader counts positions, not surplus numbers: [1, 2, 3, 4] adds one. Positions in
  // linebase.control_points count too, while the CSV reader leaves the count at zero.
  if (report.extra_dimensions > 0) {
    err << "linebase: " << report.extra_dimensions
        << " position(s) had more than two coordinates; only the first two (x, y) were taken\n";
  }
}

}  // namespace linebase
