// linebase info: what a base holds, and what in it does not fit.

#include "linebase/commands.h"
#include "linebase/report.h"
#include "linebase/summary.h"

namespace linebase {
namespace {

// Gives "1 line" for a count of 1 and the plural for the rest, 0 included: "0 lines".
std::string Plural(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Joins the line numbers kept in the finding. Its count can exceed them, and the closing ", ..."
// then tells the reader that the list is cut: a count of 7 with 3, 9 and 12 kept gives "3, 9, 12,
// ...".
std::string Examples(const LineFinding& finding) {
  std::string text;
  for (const std::int64_t line : finding.examples) text += (text.empty() ? "" : ", ") + std::to_string(line);
  if (finding.count > static_cast<std::int64_t>(finding.examples.size())) text += ", ...";
  return text;
}

// Gives one character per byte, so character n of the text belongs to byte n of the hex printed
// before it. A byte outside 0x20-0x7e becomes a dot, which keeps control codes out of the report:
// the bytes 41 00 come out as "A.".
std::string Printable(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (bytes[i] >= 0x20 && bytes[i] < 0x7f) ? char(bytes[i]) : '.';
  return text;
}

// The values come in record order, latitude before longitude for a map base. The bounding box of
// the summary names them the other way round, with longitude as x.
template <typename T>
std::string Pair(T first, T second) {
  if constexpr (VariantOf<T>() == Variant::kMap) {
    return "latitude " + Shortest(first) + ", longitude " + Shortest(second);
  } else {
    return "x " + Shortest(first) + ", y " + Shortest(second);
  }
}

// Checks the base while printing it: fields are written at once, but what does not fit is put
// aside in findings, and what is merely worth telling in notes. Both lists are printed at the end,
// so a new check has to come before those closing loops.
template <typename T>
void Report(platform::FileSystem& files, InputBase<T>& base, const VariantChoice& choice, std::ostream& out) {
  const BaseLocation& location = base.Location();
  const core::BaseHeaders<T>& headers = base.Headers();
  constexpr std::size_t kRecord = InputBase<T>::kPointRecordLength;
  // Comes before the first field is written, so if the summary throws, out has received nothing.
  const Summary<T> summary = Summarise(base);
  std::vector<std::string> findings;
  std::vector<std::string> notes;

  // Starts the value 16 characters in: "lines" is followed by 11 spaces. A name of 16 characters
  // or more still gets one space, and an empty name gives a blank margin for a continuation row.
  const auto field = [&out](std::string_view name, const std::string& value) {
    out << name << std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') << value << '\n';
  };
  field("base", location.name + " (" + location.index_path + ", " + location.point_path + ")");
  if constexpr (VariantOf<T>() == Variant::kMap) {
    field("variant", "map: 16-byte point records, latitude and longitude as MBF doubles (" + choice.reason + ")");
  } else {
    field("variant", "drawing: 8-byte point records, x and y as MBF singles (" + choice.reason + ")");
  }

  // Rounds up, so a cut last record counts too: 45 bytes give (45 + 19) / 20 = 3 records, the
  // header and two line records. No records at all is a case apart below, since taking off the
  // header would give -1 line records.
  const std::uint64_t index_records = (location.index_bytes + core::kIndexRecordLength - 1) / core::kIndexRecordLength;
  field("index file", std::to_string(location.index_bytes) + " bytes: " +
                          (index_records == 0 ? std::string("no header record")
                                              : "the header record and " +
                                                    Plural(static_cast<std::int64_t>(index_records) - 1,
                                                           "line record", "line records")));
  // Needs a test of its own: 0 is a multiple of 20, so the length test that follows lets an empty
  // file pass.
  if (location.index_bytes == 0) findings.push_back("the index file is empty: it has no header record");
  if (location.index_bytes % core::kIndexRecordLength != 0) {
    findings.push_back("the index file's length is not a whole number of 20-byte records: its last record is "
                       "partly missing (read with zero bytes)");
  }
  const std::uint64_t point_records = (location.point_bytes + kRecord - 1) / kRecord;
  // A file of 3 records is shown as 3 leading and 0 point records. Comparing with 5 before
  // subtracting matters because the counts are unsigned and 3 - 5 would wrap to a huge number.
  field("point file", std::to_string(location.point_bytes) + " bytes: " +
                          Plural(static_cast<std::int64_t>(std::min<std::uint64_t>(point_records, 5)),
                                 "leading record", "leading records") +
                          " and " +
                          Plural(static_cast<std::int64_t>(point_records > 5 ? point_records - 5 : 0),
                                 "point record", "point records"));
  // Can arise only with a variant given by the user: left to itself, ChooseVariant refuses a
  // length that is not a multiple of 8 and takes map only for a multiple of 16.
  if (location.point_bytes % kRecord != 0) {
    findings.push_back("the point file's length is not a whole number of " + std::to_string(kRecord) +
                       "-byte records: its last record is partly missing (read with zero bytes)");
  }
  if (point_records < 5) findings.push_back("the point file lacks some of its 5 leading records");

  // Bytes 12-19 of the index header: not a field, but a filter writes the
  // auxiliary values of its last line there.
  const std::array<std::uint8_t, 8> tail = IndexHeaderTail(files, location);
  field("index header", "LineCount " + Shortest(headers.LineCount) + ", ReservedPointRecords " +
                            Shortest(headers.ReservedPointRecords) + ", PointRecordsUsed " +
                            Shortest(headers.PointRecordsUsed) + ", bytes 12-19 " + Hex(tail.data(), tail.size()));
  field("header block", Hex(headers.PointHeaderBlock.data(), kRecord) + " \"" +
                            Printable(headers.PointHeaderBlock.data(), kRecord) + "\"");
  // Only the first row carries the label; the other three pass an empty name and line up under it.
  for (std::size_t i = 0; i < 4; ++i) {
    field(i == 0 ? "control points" : "",
          std::to_string(i + 1) + ": " + Pair(headers.ControlPoints[i].first, headers.ControlPoints[i].second));
  }

  const float line_count = headers.LineCount;
  const std::int64_t present = base.LineRecordsPresent();
  // The negated comparison also holds for a NaN, which a plain "< 0" would let through. The floor
  // test catches fractions such as 12.5.
  if (!(line_count >= 0.0f) || line_count != std::floor(line_count)) {
    findings.push_back("LineCount " + Shortest(line_count) + " is not a whole number of 0 or more");
  }
  // Both sides are compared as doubles because a float cannot hold each whole number above 2^24:
  // as a float, 16777217 records would become 16777216.
  if (static_cast<double>(line_count) > static_cast<double>(present)) {
    findings.push_back("LineCount " + Shortest(line_count) + " claims more lines than the index file's " +
                       std::to_string(present) + " line records: a pass of the filters ends at line " +
                       std::to_string(present));
  } else if (static_cast<double>(line_count) < static_cast<double>(present) && line_count >= 0.0f) {
    // Unused records at the end are a note, not a finding, as the base reads the same without
    // them. A negative LineCount does not get here; the whole-number test above has already
    // reported it.
    notes.push_back("the index file holds " + Plural(present - summary.lines, "record", "records") +
                    " after line " + std::to_string(summary.lines) + "; LineCount leaves them out of the base");
  }
  // The record counts above split at 5 whatever this field holds, so another value is a note and
  // no more.
  if (headers.ReservedPointRecords != core::kReservedPointRecords) {
    notes.push_back("ReservedPointRecords is " + Shortest(headers.ReservedPointRecords) +
                    "; the filters write 5 (the header block and the four control points)");
  }
  const float used = headers.PointRecordsUsed;
  // point_records includes a cut last record: a map point file of 100 bytes has 7, so a
  // PointRecordsUsed of 7 passes and 8 is reported.
  if (static_cast<double>(used) > static_cast<double>(point_records)) {
    findings.push_back("PointRecordsUsed " + Shortest(used) + " lies beyond the point file's " +
                       std::to_string(point_records) + " records");
  }
  if (used != std::floor(used) || used < 0.0f) {
    findings.push_back("PointRecordsUsed " + Shortest(used) + " is not a whole number of 0 or more");
  }
  // The upper bound keeps this apart from ranges past the end of the file, which have their own
  // finding below. With 80 records used of 100 present, a highest point of 90 is reported here and
  // one of 120 is not.
  if (summary.highest_last_point > static_cast<double>(used) &&
      summary.highest_last_point <= static_cast<double>(point_records)) {
    findings.push_back("lines use point records up to " + Shortest(summary.highest_last_point) +
                       ", beyond PointRecordsUsed " + Shortest(used));
  }
  // Adds nothing for a count of 0, so a base that fits ends with an empty list and the report can
  // say "none".
  const auto line_finding = [&findings](const LineFinding& finding, std::string_view what) {
    if (finding.count == 0) return;
    findings.push_back(std::string(what) + ": " + Plural(finding.count, "line", "lines") + " (" + Examples(finding) +
                       ")");
  };
  line_finding(summary.past_end, "range past the end of the point file, read up to its last record");
  line_finding(summary.non_positive, "point number not above 0: no points, the filters skip the line");
  // A FirstPoint of 0.4 is above 0 and so passes the first test in ReadLine, but it rounds to
  // record 0.
  line_finding(summary.record_zero,
               "FirstPoint rounds to record 0: no points, the filters stop with \"Bad record number\"");
  // ReadLine marks a line as reversed whenever LastPoint < FirstPoint, the range 21 to 20
  // included. That one is the normal form of an empty line and goes to the notes below; 21 to 15
  // belongs here.
  line_finding(summary.reversed, "LastPoint < FirstPoint - 1: no points");
  line_finding(summary.in_reserved, "range starts in point records 1-5 (the header block and control points)");
  line_finding(summary.fractional, "point numbers that are not whole numbers");

  field("lines", Plural(summary.lines, "line", "lines") + " with " + Plural(summary.points, "point", "points"));
  Table kinds({{"kind", false}, {"lines", true}, {"points", true}});
  // The kinds are listed by hand, so a kind without lines still gets its row, and a new kind shows
  // up only once it is added here.
  for (const core::LineKind kind : {core::LineKind::kWholeLine, core::LineKind::kPieces, core::LineKind::kCopied}) {
    const Tally& tally = summary.by_kind[KindIndex(kind)];
    kinds.Add({std::string(KindName(kind)), std::to_string(tally.lines), std::to_string(tally.points)});
  }
  out << "by kind\n";
  kinds.Write(out, "  ");
  Table codes({{"code", true}, {"kind", false}, {"lines", true}, {"points", true}});
  // Rows come from the codes held in the summary, and KindOfCode gives the kind again for each, so
  // several codes may show the same kind.
  for (const auto& [code, tally] : summary.by_code) {
    codes.Add({Shortest(code), std::string(KindName(core::KindOfCode(code))), std::to_string(tally.lines),
               std::to_string(tally.points)});
  }
  out << "by code\n";
  codes.Write(out, "  ");
  if (summary.box.empty) {
    field("bounding box", "none (no points)");
  } else if constexpr (VariantOf<T>() == Variant::kMap) {
    // Here y is the latitude and x the longitude; y is printed first to keep the order used for
    // the control points.
    field("bounding box", "latitude " + Shortest(summary.box.min_y) + " .. " + Shortest(summary.box.max_y) +
                              ", longitude " + Shortest(summary.box.min_x) + " .. " + Shortest(summary.box.max_x));
  } else {
    field("bounding box", "x " + Shortest(summary.box.min_x) + " .. " + Shortest(summary.box.max_x) + ", y " +
                              Shortest(summary.box.min_y) + " .. " + Shortest(summary.box.max_y));
  }
  if (summary.empty.count > 0) {
    notes.push_back(Plural(summary.empty.count, "line", "lines") + " without points (LastPoint = FirstPoint - 1, " +
                    "as the filters write an empty line): " + Examples(summary.empty));
  }
  for (const std::string& note : notes) field("note", note);
  if (findings.empty()) {
    field("inconsistencies", "none");
  } else {
    // The count is of findings, not of lines: one finding that covers 40 lines adds 1. The name is
    // 15 characters long, so the single space puts the number in the same column as the other
    // values.
    out << "inconsistencies " << findings.size() << "\n";
    for (const std::string& finding : findings) out << "  - " << finding << '\n';
  }
}

}  // namespace

// Finds the files first, then tells the variant from their sizes and contents, and only then opens
// the base with the matching type. A failure in these steps throws before anything is written to
// out.
void Info(platform::FileSystem& files, const std::string& base_name, std::optional<Variant> variant,
          std::ostream& out) {
  const BaseLocation location = LocateInputBase(files, base_name);
  const VariantChoice choice = ChooseVariant(files, location, variant);
  // The variant is known only at run time but T must be fixed at compile time, so the body is
  // built for both types: double for map, float for drawing.
  WithCoordinateType(choice.variant, [&]<typename T>() {
    InputBase<T> base(files, location);
    Report(files, base, choice, out);
  });
}

}  // namespace linebase
