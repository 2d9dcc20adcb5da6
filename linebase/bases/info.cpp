// linebase info: what a base holds, and what in it does not fit.

#include "linebase/bases/info.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "linebase/bases/commands.h"
#include "linebase/bases/map_position_text.h"
#include "linebase/bases/text_table.h"
#include "platform/file_replacement.h"

namespace linebase {
namespace {

using Json = nlohmann::ordered_json;

// Steps between neighbouring points of a map base measured at a time.
constexpr std::size_t kStepsPerBatch = 1 << 20;

// The spacing of neighbouring points of the base: in a drawing base the
// plane distance, in a map base map_distance's (none without it).
template <typename T>
std::optional<Spacing> MeasureSpacing(InputBase<T>& base, const MapDistance& map_distance) {
  // MeasureSpacing makes a pass of its own over the lines and keeps a double for each step,
  // because the median and the 90th percentile need the whole set at once.
  constexpr bool kMap = VariantOf<T>() == Variant::kMap;
  // None means "not measured" and is told apart from a Spacing with 0 steps, which means that no
  // two neighbouring points lie apart. WriteInfo leaves the field out for none, WriteInfoJson
  // writes null.
  if (kMap && !map_distance) return std::nullopt;
  std::vector<double> steps;
  // A map base's steps wait in a batch, as stored: latitude, longitude of
  // both ends.
  std::vector<MapStep> batch;
  // Appends one distance per waiting step, so steps stays in the order of the points. The pointer
  // into steps is taken only after the resize, since growing the vector may move its storage.
  // Clearing the batch at the end lets the loop fill it again from zero, which bounds the waiting
  // steps at 1 << 20.
  const auto measure_batch = [&] {
    const std::size_t from = steps.size();
    steps.resize(from + batch.size());
    map_distance(batch, steps.data() + from);
    batch.clear();
  };
  Line<T> line;
  const std::int64_t lines = base.LinesToVisit();
  for (std::int64_t i = 1; i <= lines; ++i) {
    base.ReadLine(i, line);
    // Only a piece-code line is cut into rings. A copied line is measured from its first point to
    // its last, like a whole line.
    const bool pieces = core::KindOfCode(line.record.LineCode) == core::LineKind::kPieces;
    for (std::int32_t start = 0; start < line.count;) {
      // end is the index of the last point of the piece, itself included. A whole line is one
      // piece: with 5 points, end is 4, the steps run from k = 0 to 3, and start = 5 ends the
      // loop. The step from the last point of one ring to the first of the next is never taken, as
      // it is no part of the drawn shape. A line of 0 points does not enter the loop.
      const std::int32_t end =
          pieces ? core::PieceEnd(line.first.data(), line.second.data(), start, line.count) : line.count - 1;
      for (std::int32_t k = start; k < end; ++k) {
        // Singles of a drawing base are widened first, so the differences are taken in double
        // precision.
        const double a0 = line.first[k], a1 = line.second[k];
        const double b0 = line.first[k + 1], b1 = line.second[k + 1];
        // Steps of length 0 would pull the median and the percentile down and say nothing about
        // how densely a line is drawn.
        if (a0 == b0 && a1 == b1) continue;  // a repeated point
        if constexpr (kMap) {
          batch.push_back({a0, a1, b0, b1});
          if (batch.size() == kStepsPerBatch) measure_batch();
        } else {
          steps.push_back(std::hypot(b0 - a0, b1 - a1));
        }
      }
      start = end + 1;
    }
  }
  // The last batch is seldom full. It has to be measured before the steps are counted, or its
  // distances would be missing from the result.
  if (!batch.empty()) measure_batch();
  Spacing spacing;
  spacing.steps = static_cast<std::int64_t>(steps.size());
  // Must come before the rank below: with n = 0 that would be 9 / 10 - 1 in unsigned arithmetic,
  // which wraps to a huge index.
  if (steps.empty()) return spacing;
  const std::size_t n = steps.size();
  // Nearest rank: the smallest step that at least 9 in 10 are no longer than.
  const std::size_t rank = (9 * n + 9) / 10 - 1;
  // nth_element puts the value of that rank in its place without a full sort. For n = 10 the rank
  // is 99 / 10 - 1 = 8, the ninth smallest; for n = 1 it is 18 / 10 - 1 = 0. The value is copied
  // out at once because the second nth_element reorders steps again.
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(rank), steps.end());
  spacing.ninetieth = steps[rank];
  const std::size_t middle = n / 2;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(middle), steps.end());
  spacing.median = steps[middle];
  if (n % 2 == 0) {
    // For an even count steps[middle] is the upper of the two middle values. After nth_element the
    // values before it are no larger, so the lower one is their maximum. With steps 1, 2, 4, 9,
    // middle is 2, the upper value 4, the lower 2 and the median 2 + (4 - 2) / 2 = 3.
    const double lower =
        *std::max_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(middle));
    spacing.median = lower + (spacing.median - lower) / 2;
  }
  return spacing;
}

// A finding counts its lines but may keep fewer of them as examples. The closing ", ..." appears
// only when the count exceeds the examples kept.
std::string Examples(const LineFinding& finding) {
  std::string text;
  for (const std::int64_t line : finding.examples) text += (text.empty() ? "" : ", ") + std::to_string(line);
  if (finding.count > static_cast<std::int64_t>(finding.examples.size())) text += ", ...";
  return text;
}

// Gives one character per byte, so the text lines up with the bytes of the hex beside it. Control
// characters, 0x7f and bytes above it become dots: 41 00 7F reads "A..".
std::string Printable(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += (bytes[i] >= 0x20 && bytes[i] < 0x7f) ? char(bytes[i]) : '.';
  return text;
}

// Takes the two coordinates in the order in which the base stores them and lets StoredToXY sort
// out which is x. A map base stores the latitude first, and it is printed first here too, while a
// drawing base gives x and then y.
template <typename T>
std::string Pair(T first, T second) {
  const core::XYPair<T> point = core::StoredToXY<T>(first, second);
  if constexpr (VariantOf<T>() == Variant::kMap) {
    return "latitude " + Shortest(point.y) + ", longitude " + Shortest(point.x);
  } else {
    return "x " + Shortest(point.x) + ", y " + Shortest(point.y);
  }
}

// The inconsistencies in words, in the order of the report.
template <typename T>
std::vector<std::string> Inconsistencies(const BaseFindings<T>& f) {
  // The findings come in a fixed order: the files' lengths, the header fields, then the lines.
  // Both reports call this function, so their wording and order agree.
  constexpr std::size_t kRecord = InputBase<T>::kPointRecordLength;
  const core::BaseHeaders<T>& headers = f.headers;
  const Summary<T>& summary = f.summary;
  std::vector<std::string> lines;
  // An empty file does not also raise the partial-record line, since 0 bytes is a whole number of
  // records.
  if (f.index_empty) lines.push_back("the index file is empty: it has no header record");
  if (f.index_record_partial) {
    lines.push_back(
        "the index file's length is not a whole number of 20-byte records: its last record is "
        "partly missing (read with zero bytes)");
  }
  if (f.point_record_partial) {
    lines.push_back("the point file's length is not a whole number of " + std::to_string(kRecord) +
                    "-byte records: its last record is partly missing (read with zero bytes)");
  }
  if (f.leading_records_missing) lines.push_back("the point file lacks some of its 5 leading records");
  if (f.line_count_not_whole) {
    lines.push_back("LineCount " + Shortest(headers.LineCount) + " is not a whole number of 0 or more");
  }
  if (f.line_count_beyond_index) {
    lines.push_back("LineCount " + Shortest(headers.LineCount) + " claims more lines than the index file's " +
                    std::to_string(f.line_records) + " line records: a pass of the filters ends at line " +
                    std::to_string(f.line_records));
  }
  const std::string used = Shortest(headers.PointRecordsUsed);
  if (f.records_used_beyond_file) {
    lines.push_back("PointRecordsUsed " + used + " lies beyond the point file's " +
                    std::to_string(f.point_records) + " records");
  }
  // Tested apart from the range above, so one value can give both lines: 1000.5 in a file of 900
  // records is beyond the file and not whole.
  if (f.records_used_not_whole)
    lines.push_back("PointRecordsUsed " + used + " is not a whole number of 0 or more");
  if (f.lines_beyond_records_used) {
    lines.push_back("lines use point records up to " + Shortest(summary.highest_last_point) +
                    ", beyond PointRecordsUsed " + used);
  }
  // Adds nothing for a finding with no lines. Code that goes on to extend lines.back() therefore
  // has to check the count itself first.
  const auto line_finding = [&lines](const LineFinding& finding, std::string_view what) {
    if (finding.count == 0) return;
    lines.push_back(std::string(what) + ": " + Plural(finding.count, "line", "lines") + " (" +
                    Examples(finding) + ")");
  };
  line_finding(summary.past_end, "range past the end of the point file, read up to its last record");
  line_finding(summary.non_positive, "point number not above 0: no points, the filters skip the line");
  line_finding(summary.record_zero,
               "FirstPoint rounds to record 0: no points, the filters stop with \"Bad record number\"");
  line_finding(summary.reversed, "LastPoint < FirstPoint - 1: no points");
  line_finding(summary.in_reserved,
               "range starts in point records 1-5 (the header block and control points)");
  line_finding(summary.fractional, "point numbers that are not whole numbers");
  // This check guards lines.back() below: with a count above 0, line_finding has just added the
  // entry that the first fault is appended to. Without it the text would land on an unrelated
  // finding, or back() would be called on an empty vector. first_off_globe is also read only in
  // this case.
  if (summary.off_globe.count > 0) {
    const auto& first = summary.first_off_globe;
    line_finding(
        summary.off_globe,
        "points that are no position on the globe (latitude beyond 90 degrees north or south, longitude "
        "beyond 360 east or west, or not a finite number; x, y of a drawing base read as a map base?)");
    lines.back() += "; the first, line " + std::to_string(first.line) + " point " +
                    std::to_string(first.point) + ": " +
                    MapPositionFaultText(first.fault, first.latitude, first.longitude);
  }
  return lines;
}

template <typename T>
std::vector<std::string> Notes(const BaseFindings<T>& f) {
  // Notes are kept apart from the inconsistencies, so a base with notes alone still reports
  // "inconsistencies none".
  std::vector<std::string> notes;
  if (f.records_after_line_count) {
    notes.push_back("the index file holds " + Plural(*f.records_after_line_count, "record", "records") +
                    " after line " + std::to_string(f.summary.lines) +
                    "; LineCount leaves them out of the base");
  }
  if (f.reserved_not_five) {
    notes.push_back("ReservedPointRecords is " + Shortest(f.headers.ReservedPointRecords) +
                    "; the filters write 5 (the header block and the four control points)");
  }
  if (!f.partial_files.empty()) {
    std::string names;
    for (const std::string& name : f.partial_files) names += (names.empty() ? "" : ", ") + name;
    notes.push_back(
        "partial files of a run into the base that has not finished lie beside it: " + names +
        " (a run still writing, or one that was killed; the next run into the base replaces them)");
  }
  if (f.summary.empty.count > 0) {
    notes.push_back(Plural(f.summary.empty.count, "line", "lines") +
                    " without points (LastPoint = FirstPoint - 1, " +
                    "as the filters write an empty line): " + Examples(f.summary.empty));
  }
  return notes;
}

}  // namespace

template <typename T>
BaseFindings<T> Examine(platform::FileSystem& files, const BaseLocation& location,
                        const VariantChoice& variant, const MapDistance& map_distance) {
  // Reads the lines twice: Summarise makes one pass and MeasureSpacing another, unless it is a map
  // base without map_distance. The flags after that come from the file lengths, the headers and
  // the summary, so f.summary must be filled before them.
  constexpr std::size_t kRecord = InputBase<T>::kPointRecordLength;
  InputBase<T> base(files, location);
  BaseFindings<T> f;
  f.location = location;
  f.variant = variant;
  f.headers = base.Headers();
  // Rounds up, so that a partly present last record counts as one. An index file of 45 bytes gives
  // (45 + 19) / 20 = 3 records, an empty one 19 / 20 = 0.
  f.index_records = (location.index_bytes + core::kIndexRecordLength - 1) / core::kIndexRecordLength;
  f.point_records = (location.point_bytes + kRecord - 1) / kRecord;
  f.line_records = base.LineRecordsPresent();
  f.summary = Summarise(base);
  f.spacing = MeasureSpacing(base, map_distance);

  f.index_empty = location.index_bytes == 0;
  f.index_record_partial = location.index_bytes % core::kIndexRecordLength != 0;
  f.point_record_partial = location.point_bytes % kRecord != 0;
  // The partial last record counts here too. A drawing base's point file of 33 bytes has (33 + 7)
  // / 8 = 5 records, so it is reported as partial but not as lacking leading records.
  f.leading_records_missing = f.point_records < 5;

  const float line_count = f.headers.LineCount;
  // The negated comparison catches values below 0 and would also catch a NaN, for which every
  // comparison is false. The second test catches fractions such as 2.5.
  f.line_count_not_whole = !(line_count >= 0.0f) || line_count != std::floor(line_count);
  // Compared as doubles because a single holds whole numbers exactly only up to 16777216. Turned
  // into a float, 16777217 records would be rounded down and look equal to a LineCount of
  // 16777216.
  f.line_count_beyond_index = static_cast<double>(line_count) > static_cast<double>(f.line_records);
  // Set only when LineCount really leaves records out: 12 line records with 10 lines visited give
  // 2. When it is equal, too large or below 0 the optional stays empty, and Notes, which tests
  // only for a value, says nothing.
  if (!f.line_count_beyond_index && static_cast<double>(line_count) < static_cast<double>(f.line_records) &&
      line_count >= 0.0f) {
    f.records_after_line_count = f.line_records - f.summary.lines;
  }
  f.reserved_not_five = f.headers.ReservedPointRecords != core::kReservedPointRecords;
  // Either file of the base can have its own partial file, so both paths are tried and up to two
  // names are collected.
  for (const std::string& path : {location.index_path, location.point_path}) {
    const std::string partial = platform::PartialName(files, path);
    if (files.Status(partial).Exists()) f.partial_files.push_back(partial);
  }

  const float used = f.headers.PointRecordsUsed;
  f.records_used_beyond_file = static_cast<double>(used) > static_cast<double>(f.point_records);
  f.records_used_not_whole = used != std::floor(used) || used < 0.0f;
  // The upper bound keeps this finding to ranges that the file can still serve. A highest point
  // past the file's last record does not count here; past_end in the summary is there for ranges
  // beyond the file. With 500 records used and 600 in the file, a highest point of 550 sets the
  // flag and 650 does not.
  f.lines_beyond_records_used = f.summary.highest_last_point > static_cast<double>(used) &&
                                f.summary.highest_last_point <= static_cast<double>(f.point_records);
  return f;
}

template <typename T>
void WriteInfo(const BaseFindings<T>& f, std::ostream& out) {
  constexpr std::size_t kRecord = InputBase<T>::kPointRecordLength;
  const BaseLocation& location = f.location;
  const core::BaseHeaders<T>& headers = f.headers;
  const Summary<T>& summary = f.summary;
  // Pads the name to a column of 16, so the values line up. A name of 16 characters or more would
  // still get one space. An empty name gives 16 spaces, which sets a continued value under the one
  // above.
  const auto field = [&out](std::string_view name, const std::string& value) {
    out << name << std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') << value << '\n';
  };

  field("base", location.name + " (" + location.index_path + ", " + location.point_path + ")");
  if constexpr (VariantOf<T>() == Variant::kMap) {
    field("variant",
          "map: 16-byte point records, latitude and longitude as MBF doubles (" + f.variant.reason + ")");
  } else {
    field("variant", "drawing: 8-byte point records, x and y as MBF singles (" + f.variant.reason + ")");
  }
  // The case of 0 records is taken out first, as the header record is subtracted from the count
  // and would leave -1 line records.
  field("index file", std::to_string(location.index_bytes) + " bytes: " +
                          (f.index_records == 0 ? std::string("no header record")
                                                : "the header record and " +
                                                      Plural(static_cast<std::int64_t>(f.index_records) - 1,
                                                             "line record", "line records")));
  // The first five records are the header block and the control points, not points of lines. A
  // file of 12 records reads as 5 leading and 7 point records, one of 3 as 3 and 0. The test for
  // more than 5 keeps the unsigned subtraction from wrapping.
  field("point file", std::to_string(location.point_bytes) + " bytes: " +
                          Plural(static_cast<std::int64_t>(std::min<std::uint64_t>(f.point_records, 5)),
                                 "leading record", "leading records") +
                          " and " +
                          Plural(static_cast<std::int64_t>(f.point_records > 5 ? f.point_records - 5 : 0),
                                 "point record", "point records"));
  field("index header", "LineCount " + Shortest(headers.LineCount) + ", ReservedPointRecords " +
                            Shortest(headers.ReservedPointRecords) + ", PointRecordsUsed " +
                            Shortest(headers.PointRecordsUsed) + ", bytes 12-19 " +
                            Hex(headers.IndexHeaderTail.data(), headers.IndexHeaderTail.size()));
  field("header block", Hex(headers.PointHeaderBlock.data(), kRecord) + " \"" +
                            Printable(headers.PointHeaderBlock.data(), kRecord) + "\"");
  // Only the first row carries the name; the other three pass an empty one and so line up below
  // it.
  for (std::size_t i = 0; i < 4; ++i) {
    field(
        i == 0 ? "control points" : "",
        std::to_string(i + 1) + ": " + Pair(headers.ControlPoints[i].first, headers.ControlPoints[i].second));
  }

  field("lines",
        Plural(summary.lines, "line", "lines") + " with " + Plural(summary.points, "point", "points"));
  // Lists all three kinds, even those with no lines, whereas the table by code has rows only for
  // the codes found in the summary.
  Table kinds({{"kind", false}, {"lines", true}, {"points", true}});
  for (const core::LineKind kind :
       {core::LineKind::kWholeLine, core::LineKind::kPieces, core::LineKind::kCopied}) {
    const Tally& tally = summary.by_kind[KindIndex(kind)];
    kinds.Add({std::string(KindName(kind)), std::to_string(tally.lines), std::to_string(tally.points)});
  }
  out << "by kind\n";
  kinds.Write(out, "  ");
  Table codes({{"code", true}, {"kind", false}, {"lines", true}, {"points", true}});
  for (const auto& [code, tally] : summary.by_code) {
    codes.Add({Shortest(code), std::string(KindName(core::KindOfCode(code))), std::to_string(tally.lines),
               std::to_string(tally.points)});
  }
  out << "by code\n";
  codes.Write(out, "  ");
  // An empty box has no extent to show, so its limits are not read.
  const BoundingBox<T>& box = summary.box;
  if (box.empty) {
    field("bounding box", "none (no points)");
  } else if constexpr (VariantOf<T>() == Variant::kMap) {
    field("bounding box", "latitude " + Shortest(box.min_y) + " .. " + Shortest(box.max_y) + ", longitude " +
                              Shortest(box.min_x) + " .. " + Shortest(box.max_x));
  } else {
    field("bounding box", "x " + Shortest(box.min_x) + " .. " + Shortest(box.max_x) + ", y " +
                              Shortest(box.min_y) + " .. " + Shortest(box.max_y));
  }
  // Left out altogether when the spacing was not measured, so that a reader does not take it for a
  // base without steps.
  if (f.spacing) {
    const Spacing& spacing = *f.spacing;
    const bool map = VariantOf<T>() == Variant::kMap;
    const std::string unit = map ? " m" : "";
    field("spacing", spacing.steps == 0
                         ? std::string("none (no two neighbouring points apart)")
                         : "of neighbouring points: median " + Distance(spacing.median) + unit +
                               ", 90th percentile " + Distance(spacing.ninetieth) + unit + " (" +
                               Plural(spacing.steps, "step", "steps") +
                               (map ? ", on WGS 84 geodesics)" : ", in the unit of the drawing)"));
  }
  for (const std::string& note : Notes(f)) field("note", note);
  const std::vector<std::string> inconsistencies = Inconsistencies(f);
  if (inconsistencies.empty()) {
    field("inconsistencies", "none");
  } else {
    out << "inconsistencies " << inconsistencies.size() << "\n";
    for (const std::string& line : inconsistencies) out << "  - " << line << '\n';
  }
}

template <typename T>
void WriteInfoJson(const BaseFindings<T>& f, std::ostream& out) {
  // The variant is fixed at compile time. It picks the key names, so a script finds "longitude"
  // and "latitude" in a map base and "x" and "y" in a drawing base, both in the control points and
  // in the bounding box.
  constexpr bool kMap = VariantOf<T>() == Variant::kMap;
  const core::BaseHeaders<T>& headers = f.headers;
  const Summary<T>& summary = f.summary;
  const char* const x_name = kMap ? "longitude" : "x";
  const char* const y_name = kMap ? "latitude" : "y";
  // A single as the number its shortest text reads (0.1, not 0.10000000149).
  const auto single = [](float value) { return Json(std::stod(Shortest(value))); };
  // An ordered_json keeps its keys in the order of insertion, so the order of the assignments in
  // this function is the order in the output.
  Json json{{"base", f.location.name},
            {"index_file", {{"path", f.location.index_path}, {"bytes", f.location.index_bytes}}},
            {"point_file", {{"path", f.location.point_path}, {"bytes", f.location.point_bytes}}},
            {"variant", VariantName(VariantOf<T>())},
            {"variant_told", f.variant.reason},
            {"index_header",
             {{"LineCount", single(headers.LineCount)},
              {"ReservedPointRecords", single(headers.ReservedPointRecords)},
              {"PointRecordsUsed", single(headers.PointRecordsUsed)},
              {"bytes_12_19", Hex(headers.IndexHeaderTail.data(), headers.IndexHeaderTail.size())}}},
            {"header_block", Hex(headers.PointHeaderBlock.data(), headers.PointHeaderBlock.size())}};
  Json control = Json::array();
  for (const auto& point : headers.ControlPoints) {
    const core::XYPair<T> xy = core::StoredToXY<T>(point.first, point.second);
    control.push_back({{x_name, xy.x}, {y_name, xy.y}});
  }
  json["control_points"] = control;
  json["lines"] = summary.lines;
  json["points"] = summary.points;
  Json kinds = Json::array();
  for (const core::LineKind kind :
       {core::LineKind::kWholeLine, core::LineKind::kPieces, core::LineKind::kCopied}) {
    const Tally& tally = summary.by_kind[KindIndex(kind)];
    kinds.push_back({{"kind", KindName(kind)}, {"lines", tally.lines}, {"points", tally.points}});
  }
  json["kinds"] = kinds;
  Json codes = Json::array();
  for (const auto& [code, tally] : summary.by_code) {
    codes.push_back({{"code", single(code)},
                     {"kind", KindName(core::KindOfCode(code))},
                     {"lines", tally.lines},
                     {"points", tally.points}});
  }
  json["codes"] = codes;
  const BoundingBox<T>& box = summary.box;
  // Each axis is a [min, max] array. A base without points gets null, so the key is present either
  // way.
  json["bounding_box"] =
      box.empty ? Json() : Json{{x_name, {box.min_x, box.max_x}}, {y_name, {box.min_y, box.max_y}}};
  // Scripts meet three cases: the full object when there are steps, {"steps": 0} when it was
  // measured but no neighbouring points lie apart, and null when it was not measured.
  if (f.spacing && f.spacing->steps > 0) {
    json["spacing"] = {{"steps", f.spacing->steps},
                       {"median", f.spacing->median},
                       {"percentile_90", f.spacing->ninetieth},
                       {"unit", kMap ? "metre on WGS 84 geodesics" : "unit of the drawing"}};
  } else {
    json["spacing"] = f.spacing ? Json{{"steps", 0}} : Json();
  }
  json["notes"] = Notes(f);
  json["inconsistencies"] = Inconsistencies(f);
  out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// The templates are defined in this source file and only declared in the header, so other sources
// can link only to the instantiations listed here. A new coordinate type or a new public template
// needs its own line.
template BaseFindings<float> Examine<float>(platform::FileSystem&, const BaseLocation&, const VariantChoice&,
                                            const MapDistance&);
template BaseFindings<double> Examine<double>(platform::FileSystem&, const BaseLocation&,
                                              const VariantChoice&, const MapDistance&);
template void WriteInfo<float>(const BaseFindings<float>&, std::ostream&);
template void WriteInfo<double>(const BaseFindings<double>&, std::ostream&);
template void WriteInfoJson<float>(const BaseFindings<float>&, std::ostream&);
template void WriteInfoJson<double>(const BaseFindings<double>&, std::ostream&);

void Info(platform::FileSystem& files, const std::string& base_name, std::optional<Variant> variant,
          std::ostream& out, const InfoOptions& options) {
  // The location comes first, since the choice of variant looks at the files found, and the choice
  // in turn decides the coordinate type for everything after it.
  const BaseLocation location = LocateInputBase(files, base_name);
  const VariantChoice choice = ChooseVariant(files, location, variant);
  WithCoordinateType(choice.variant, [&]<typename T>() {
    // The findings are complete before the first byte goes to out, so an exception while reading
    // the base leaves no half-written report. An empty options.map_distance leaves a map base's
    // spacing unmeasured; a drawing base does not use it.
    const BaseFindings<T> findings = Examine<T>(files, location, choice, options.map_distance);
    if (options.json) {
      WriteInfoJson(findings, out);
    } else {
      WriteInfo(findings, out);
    }
  });
}

}  // namespace linebase
