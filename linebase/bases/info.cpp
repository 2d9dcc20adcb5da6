// linebase info: what a base holds, and what in it does not fit.

#include "linebase/bases/info.h"

#include <cmath>
#include <string>
#include <vector>

#include "linebase/bases/commands.h"
#include "linebase/bases/map_position_text.h"
#include "linebase/bases/text_table.h"
#include "platform/file_replacement.h"

namespace linebase {
namespace {

std::string Examples(const LineFinding& finding) {
  std::string text;
  for (const std::int64_t line : finding.examples) text += (text.empty() ? "" : ", ") + std::to_string(line);
  if (finding.count > static_cast<std::int64_t>(finding.examples.size())) text += ", ...";
  return text;
}

std::string Printable(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += (bytes[i] >= 0x20 && bytes[i] < 0x7f) ? char(bytes[i]) : '.';
  return text;
}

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
  constexpr std::size_t kRecord = InputBase<T>::kPointRecordLength;
  const core::BaseHeaders<T>& headers = f.headers;
  const Summary<T>& summary = f.summary;
  std::vector<std::string> lines;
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
  if (f.records_used_not_whole)
    lines.push_back("PointRecordsUsed " + used + " is not a whole number of 0 or more");
  if (f.lines_beyond_records_used) {
    lines.push_back("lines use point records up to " + Shortest(summary.highest_last_point) +
                    ", beyond PointRecordsUsed " + used);
  }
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
                        const VariantChoice& variant) {
  constexpr std::size_t kRecord = InputBase<T>::kPointRecordLength;
  InputBase<T> base(files, location);
  BaseFindings<T> f;
  f.location = location;
  f.variant = variant;
  f.headers = base.Headers();
  f.index_records = (location.index_bytes + core::kIndexRecordLength - 1) / core::kIndexRecordLength;
  f.point_records = (location.point_bytes + kRecord - 1) / kRecord;
  f.line_records = base.LineRecordsPresent();
  f.summary = Summarise(base);

  f.index_empty = location.index_bytes == 0;
  f.index_record_partial = location.index_bytes % core::kIndexRecordLength != 0;
  f.point_record_partial = location.point_bytes % kRecord != 0;
  f.leading_records_missing = f.point_records < 5;

  const float line_count = f.headers.LineCount;
  f.line_count_not_whole = !(line_count >= 0.0f) || line_count != std::floor(line_count);
  f.line_count_beyond_index = static_cast<double>(line_count) > static_cast<double>(f.line_records);
  if (!f.line_count_beyond_index && static_cast<double>(line_count) < static_cast<double>(f.line_records) &&
      line_count >= 0.0f) {
    f.records_after_line_count = f.line_records - f.summary.lines;
  }
  f.reserved_not_five = f.headers.ReservedPointRecords != core::kReservedPointRecords;
  for (const std::string& path : {location.index_path, location.point_path}) {
    const std::string partial = platform::PartialName(files, path);
    if (files.Status(partial).Exists()) f.partial_files.push_back(partial);
  }

  const float used = f.headers.PointRecordsUsed;
  f.records_used_beyond_file = static_cast<double>(used) > static_cast<double>(f.point_records);
  f.records_used_not_whole = used != std::floor(used) || used < 0.0f;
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
  field("index file", std::to_string(location.index_bytes) + " bytes: " +
                          (f.index_records == 0 ? std::string("no header record")
                                                : "the header record and " +
                                                      Plural(static_cast<std::int64_t>(f.index_records) - 1,
                                                             "line record", "line records")));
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
  for (std::size_t i = 0; i < 4; ++i) {
    field(
        i == 0 ? "control points" : "",
        std::to_string(i + 1) + ": " + Pair(headers.ControlPoints[i].first, headers.ControlPoints[i].second));
  }

  field("lines",
        Plural(summary.lines, "line", "lines") + " with " + Plural(summary.points, "point", "points"));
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
  for (const std::string& note : Notes(f)) field("note", note);
  const std::vector<std::string> inconsistencies = Inconsistencies(f);
  if (inconsistencies.empty()) {
    field("inconsistencies", "none");
  } else {
    out << "inconsistencies " << inconsistencies.size() << "\n";
    for (const std::string& line : inconsistencies) out << "  - " << line << '\n';
  }
}

template BaseFindings<float> Examine<float>(platform::FileSystem&, const BaseLocation&, const VariantChoice&);
template BaseFindings<double> Examine<double>(platform::FileSystem&, const BaseLocation&,
                                              const VariantChoice&);
template void WriteInfo<float>(const BaseFindings<float>&, std::ostream&);
template void WriteInfo<double>(const BaseFindings<double>&, std::ostream&);

void Info(platform::FileSystem& files, const std::string& base_name, std::optional<Variant> variant,
          std::ostream& out) {
  const BaseLocation location = LocateInputBase(files, base_name);
  const VariantChoice choice = ChooseVariant(files, location, variant);
  WithCoordinateType(choice.variant,
                     [&]<typename T>() { WriteInfo(Examine<T>(files, location, choice), out); });
}

}  // namespace linebase
