/*
 * Turns a finished quality report into one JSON object for scripts; nothing is measured here.
 * ReportJson writes the headings and lists itself and takes the figures of each code, and those of
 * all codes together, from one helper, so both carry the same members. The variant decides whether
 * coordinates are named longitude and latitude or x and y, and whether lines written as read are
 * told at all. Figures with nothing behind them become null rather than 0.
 */
#include "linebase/report/report_forms.h"

#include <cmath>
#include <string>

namespace linebase {
namespace {

using Json = nlohmann::ordered_json;

Json Place(const PointPlace& place, bool map) {
  return Json{{"line", place.before_line},
              {"after_line", place.after_line},
              {"point", place.point},
              {map ? "longitude" : "x", place.x},
              {map ? "latitude" : "y", place.y}};
}

// With nothing dropped, the largest deviation, the median and the place are null, since the zeros
// a Deviation starts with would read as measured values.
Json Code(const CodeQuality& code, bool map, bool tolerance) {
  const Deviation& d = code.deviation;
  Json json{{"lines_before", code.before.lines},
            {"lines_after", code.after.lines},
            {"points_before", code.before.points},
            {"points_after", code.after.points},
            {"dropped", d.dropped},
            {"largest", d.dropped > 0 ? Json(d.largest) : Json()},
            {"median", d.dropped > 0 ? Json(d.median) : Json()},
            {"largest_at", d.dropped > 0 ? Place(d.largest_at, map) : Json()},
            {"crossings", code.crossings},
            {"crossings_within_a_line", code.crossings_within},
            {"not_subsequence", code.not_subsequence}};
  if (map) json["unthinned"] = code.unthinned;
  // Null when the run gave no tolerance, so that a 0 here means the points were held against one
  // and none lay beyond it.
  json["beyond_tolerance"] = tolerance ? Json(code.beyond_tolerance) : Json();
  json["rings"] = code.rings;
  json["rings_under_four_points"] = code.rings_without_area;
  return json;
}

// A single as the number its shortest text reads (0.1, not 0.10000000149).
Json Number(float value) { return std::isfinite(value) ? Json(std::stod(Shortest(value))) : Json(); }

// The count covers all lines found; the examples may be fewer, so a script must not take their
// number for the count.
Json Lines(const LineFinding& finding) { return Json{{"count", finding.count}, {"first", finding.examples}}; }

}  // namespace

Json ReportJson(const QualityReport& report, const std::optional<std::string>& drawing) {
  const bool map = report.variant == Variant::kMap;
  const auto base = [](const std::string& name, const Tally& total) {
    return Json{{"base", name}, {"lines", total.lines}, {"points", total.points}};
  };
  Json json{{"variant", VariantName(report.variant)},
            {"before", base(report.before_name, report.before_total)},
            {"after", base(report.after_name, report.after_total)}};
  if (report.ellipsoid) {
    // The name of the source alone decides the unit: axes from elsewhere are in a unit the report
    // does not know. Measure in the text form makes the same test, and the two must agree.
    json["unit"] = report.ellipsoid->source == "WGS 84" ? "metre" : "unit of the axes";
    json["ellipsoid"] = {{"a", report.ellipsoid->semi_major_axis},
                         {"b", report.ellipsoid->semi_minor_axis},
                         {"from", report.ellipsoid->source}};
  } else {
    json["unit"] = "unit of the drawing";
  }
  Json codes = Json::array();
  for (const CodeQuality& code : report.codes) {
    Json entry{{"code", Number(code.code)}, {"kind", KindName(code.kind)}};
    // Merged after code and kind, which therefore come first in the entry: ordered_json keeps the
    // order of insertion.
    entry.update(Code(code, map, report.tolerance.has_value()));
    codes.push_back(entry);
  }
  json["tolerance"] = report.tolerance ? Json(*report.tolerance) : Json();
  json["codes"] = codes;
  json["all"] = Code(report.all, map, report.tolerance.has_value());
  Json listed = Json::array();
  for (const Crossing& c : report.crossings_listed) {
    listed.push_back({{"line_a", c.line_a},
                      {"line_b", c.line_b},
                      {"code_a", Number(c.code_a)},
                      {"code_b", Number(c.code_b)},
                      {map ? "longitude" : "x", c.x},
                      {map ? "latitude" : "y", c.y}});
  }
  json["crossings"] = {{"count", report.crossings}, {"first", listed}};
  json["not_subsequence"] = Lines(report.not_subsequence);
  Json why = Json::array();
  for (const NotAmong& n : report.not_among) {
    // A nearest of 0 means the line of BEFORE has no point, so there is no distance to tell either
    // and both are null.
    why.push_back({{"line", n.after_line},
                   {"before_line", n.before_line},
                   {"point", n.point},
                   {map ? "longitude" : "x", n.x},
                   {map ? "latitude" : "y", n.y},
                   {"nearest", n.nearest > 0 ? Json(n.nearest) : Json()},
                   {"apart", n.nearest > 0 ? Json(n.apart) : Json()},
                   {"out_of_order", n.out_of_order}});
  }
  json["not_among"] = why;
  if (map) json["unthinned"] = Lines(report.unthinned);
  json["unmatched"] = Lines(report.unmatched);
  Json uneven = Json::array();
  for (const float code : report.uneven_codes) uneven.push_back(Number(code));
  json["uneven_codes"] = uneven;
  // Left out, not null, when no SVG was drawn.
  if (drawing) json["drawing"] = *drawing;
  return json;
}

}  // namespace linebase
