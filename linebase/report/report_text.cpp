/*
 * Prints a quality report as plain text: two headlines, a table of counts, a table of deviations,
 * then the crossings and the lines that did not match. WriteReportText fixes that order and hands
 * the report and the stream to one function for each larger part; the small helpers above them
 * turn numbers, places and line lists into words. The report is only read, so the parts share no
 * state but the stream. Columns that depend on the report are added to the head and to each row
 * under the same condition, and the two must be kept in step.
 */
#include <algorithm>
#include <cstdio>

#include "linebase/bases/text_table.h"
#include "linebase/report/report_forms.h"

namespace linebase {
namespace {

std::string Headline(const std::string& name, Variant variant, const Tally& total) {
  return name + ": " + std::string(VariantName(variant)) + " base, " + std::to_string(total.lines) +
         " lines, " + std::to_string(total.points) + " points";
}

// A distance to six significant digits.
std::string Distance(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Where a crossing lies, to the precision of the base's coordinates: a
// drawing base's singles, a map base's degrees to 1e-7 (about a centimetre);
// --json gives every digit.
std::string Position(double value, bool map) {
  // Narrowed to a single first, so that Shortest gives the few digits a single needs and not the
  // long tail of the double.
  if (!map) return Shortest(static_cast<float>(value));
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", value);
  std::string trimmed = text;
  // The seven decimals guarantee a point in a finite number, so the trimming stops there at the
  // latest and zeros before it stay: 12.5000000 becomes 12.5, and 10.0000000 becomes "10." and
  // then 10.
  trimmed.erase(trimmed.find_last_not_of('0') + 1);
  if (trimmed.back() == '.') trimmed.pop_back();
  // A tiny negative such as -0.00000001 is rounded to -0.0000000 and trimmed to "-0"; the sign is
  // dropped.
  return trimmed == "-0" ? "0" : trimmed;
}

// Gives "1 line (7)" or, with 12 found and three kept as examples, "12 lines (4, 9, 15, ...)". A
// count of 0 would give "0 lines ()", so the callers test for it first.
std::string Lines(const LineFinding& finding) {
  std::string text = std::to_string(finding.count) + (finding.count == 1 ? " line (" : " lines (");
  for (std::size_t i = 0; i < finding.examples.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(finding.examples[i]);
  }
  return text + (finding.count > static_cast<std::int64_t>(finding.examples.size()) ? ", ...)" : ")");
}

// What the deviations are measured from, and in.
std::string Measure(const QualityReport& report) {
  // No ellipsoid means a drawing base, measured along straight chords.
  if (!report.ellipsoid) return "the chord between their kept neighbours, in the unit of the drawing";
  const ReportEllipsoid& e = *report.ellipsoid;
  const std::string axes = "a " + Shortest(e.semi_major_axis) + ", b " + Shortest(e.semi_minor_axis);
  if (e.source == "WGS 84")
    return "the geodesic between their kept neighbours, in metres on WGS 84 (" + axes + ")";
  return "the geodesic between their kept neighbours, in the unit of the axes of " + e.source + " (" + axes +
         ")";
}

// The lines and points of each code, the map base's lines written as read,
// and the rings of the piece codes with those left without area.
void CountTable(const QualityReport& report, std::ostream& out) {
  const bool map = report.variant == Variant::kMap;
  std::vector<Table::Column> columns = {
      {"code", true},          {"kind", false},        {"lines before", true}, {"lines after", true},
      {"points before", true}, {"points after", true}, {"kept", true}};
  // The rings column appears only when some code is a piece code; otherwise it would hold nothing
  // but dashes.
  const bool rings = std::any_of(report.codes.begin(), report.codes.end(), [](const CodeQuality& code) {
    return code.kind == core::LineKind::kPieces;
  });
  // The order of these two matters: row appends its cells unthinned first, then rings, under the
  // same two conditions.
  if (map) columns.push_back({"unthinned", true});
  if (rings) columns.push_back({"rings under 4 points", true});
  Table table(columns);
  // thinned: of a kind the filters thin; pieces: of a piece code.
  const auto row = [&](const std::string& name, const std::string& kind, const CodeQuality& code,
                       const std::string& kept, bool thinned, bool pieces) {
    std::vector<std::string> cells = {name,
                                      kind,
                                      std::to_string(code.before.lines),
                                      std::to_string(code.after.lines),
                                      std::to_string(code.before.points),
                                      std::to_string(code.after.points),
                                      kept};
    // A dash marks a code whose kind is merely copied, where a 0 would suggest that its lines had
    // been thinned.
    if (map) cells.push_back(thinned ? std::to_string(code.unthinned) : "-");
    if (rings) {
      cells.push_back(pieces ? std::to_string(code.rings_without_area) + " of " + std::to_string(code.rings)
                             : "-");
    }
    table.Add(cells);
  };
  for (const CodeQuality& code : report.codes) {
    row(Shortest(code.code), std::string(KindName(code.kind)), code, KeptShare(code),
        code.kind != core::LineKind::kCopied, code.kind == core::LineKind::kPieces);
  }
  const CodeQuality& all = report.all;
  // The sums take part in both optional columns, hence the two trues. Share is used directly, so
  // an empty AFTER shows 0.0% here, while a single code without lines in AFTER shows a dash.
  row("all", "", all, Share(all.after.points, all.before.points), true, true);
  table.Write(out, "");
}

void DeviationTable(const QualityReport& report, std::ostream& out) {
  out << "deviation of the dropped points from " << Measure(report);
  if (report.tolerance) out << "; beyond the tolerance: farther than " << Distance(*report.tolerance);
  out << '\n';
  std::vector<Table::Column> columns = {{"code", true},       {"dropped", true},     {"largest", true},
                                        {"median", true},     {"largest at", false}, {"crossings", true},
                                        {"in one line", true}};
  // Goes in third place, right after dropped; row inserts its cell at the same index, and moving
  // one without the other would shift the figures under wrong headings.
  if (report.tolerance) columns.insert(columns.begin() + 2, {"beyond tolerance", true});
  Table table(columns);
  const auto row = [&](const std::string& name, const CodeQuality& code) {
    const Deviation& d = code.deviation;
    std::string at = "-";
    if (d.dropped > 0) {
      at = "line " + std::to_string(d.largest_at.before_line);
      if (d.largest_at.after_line != d.largest_at.before_line) {
        at += " (" + std::to_string(d.largest_at.after_line) + " after)";
      }
      at += ", point " + std::to_string(d.largest_at.point);
    }
    std::vector<std::string> cells = {name,
                                      std::to_string(d.dropped),
                                      d.dropped > 0 ? Distance(d.largest) : "-",
                                      d.dropped > 0 ? Distance(d.median) : "-",
                                      at,
                                      std::to_string(code.crossings),
                                      std::to_string(code.crossings_within)};
    if (report.tolerance) cells.insert(cells.begin() + 2, std::to_string(code.beyond_tolerance));
    table.Add(cells);
  };
  for (const CodeQuality& code : report.codes) row(Shortest(code.code), code);
  row("all", report.all);
  table.Write(out, "");
}

void CrossingList(const QualityReport& report, std::ostream& out) {
  const bool map = report.variant == Variant::kMap;
  out << "crossings the thinning made (segments of AFTER that cross where BEFORE's did not): "
      << report.crossings;
  // With 25 crossings and 10 kept with their place, the line ends "25, the first 10"; when all are
  // listed, only the count is told.
  if (report.crossings > static_cast<std::int64_t>(report.crossings_listed.size())) {
    out << ", the first " << report.crossings_listed.size();
  }
  out << '\n';
  for (const Crossing& c : report.crossings_listed) {
    // Equal line numbers mean one line crossing itself, so a single code is enough.
    if (c.line_a == c.line_b) {
      out << "  line " << c.line_a << " (code " << Shortest(c.code_a) << ") crosses itself";
    } else {
      out << "  lines " << c.line_a << " and " << c.line_b << " (codes " << Shortest(c.code_a) << " and "
          << Shortest(c.code_b) << ")";
    }
    out << " at " << (map ? "longitude " : "x ") << Position(c.x, map) << (map ? ", latitude " : ", y ")
        << Position(c.y, map) << '\n';
  }
}

// For each of the first lines not among their lines of BEFORE, its first
// point that is not, and the nearest point of BEFORE's line.
void NotAmongList(const QualityReport& report, std::ostream& out) {
  const bool map = report.variant == Variant::kMap;
  for (const NotAmong& why : report.not_among) {
    out << "  line " << why.after_line << " (line " << why.before_line << " of BEFORE): its point "
        << why.point << " at " << (map ? "longitude " : "x ") << Position(why.x, map)
        << (map ? ", latitude " : ", y ") << Position(why.y, map);
    // Tested first, because without a nearest point neither the distance nor the order means
    // anything. Out of order comes next: there the point itself was found, so a distance would
    // mislead.
    if (why.nearest == 0) {
      out << ", but BEFORE's line has no point\n";
    } else if (why.out_of_order) {
      out << " is its point " << why.nearest << ", out of order\n";
    } else {
      out << " lies " << Distance(why.apart) << (map ? " degrees" : "") << " from its nearest point, "
          << why.nearest << "\n";
    }
  }
}

}  // namespace

// Tests lines, not points: a code the run left out of AFTER gets a dash instead of a 0.0% that
// would look like total loss.
std::string KeptShare(const CodeQuality& code) {
  return code.after.lines == 0 ? "-" : Share(code.after.points, code.before.points);
}

// The product is taken in floating point, so large counts cannot overflow. 265 of 1000 gives
// "26.5%". The rounding can hide a small loss: 9996 of 10000 gives "100.0%".
std::string Share(std::int64_t kept, std::int64_t of) {
  if (of == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(kept) / static_cast<double>(of));
  return text;
}

void WriteReportText(const QualityReport& report, std::ostream& out) {
  out << "before  " << Headline(report.before_name, report.variant, report.before_total) << '\n'
      << "after   " << Headline(report.after_name, report.variant, report.after_total) << '\n';
  CountTable(report, out);
  DeviationTable(report, out);
  CrossingList(report, out);
  out << "lines of AFTER whose points are not among those of their line of BEFORE, in order: "
      << (report.not_subsequence.count == 0 ? "none" : Lines(report.not_subsequence)) << '\n';
  NotAmongList(report, out);
  // Told for a map base even when there are none, but not for a drawing base, where such lines
  // cannot be told apart.
  if (report.variant == Variant::kMap) {
    out << "lines of AFTER written as read, unthinned (every point exactly as in BEFORE): "
        << (report.unthinned.count == 0 ? "none" : Lines(report.unthinned)) << '\n';
  }
  // Unlike the findings above, this one is silent when there is nothing to tell, as are the uneven
  // codes after it.
  if (report.unmatched.count > 0) {
    out << "lines of AFTER of a code that BEFORE has no line of: " << Lines(report.unmatched) << '\n';
  }
  for (const float code : report.uneven_codes) {
    out << "code " << Shortest(code)
        << ": the lines of AFTER are no whole number of passes over those of BEFORE; matched in turn\n";
  }
}

}  // namespace linebase
