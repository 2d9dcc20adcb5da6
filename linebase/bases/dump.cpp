// linebase dump: every line record and its points as text, one point a line.

#include "linebase/bases/commands.h"
#include "linebase/bases/input_base.h"

namespace linebase {
namespace {

// As --lines takes it: A-B, A, or A-.
std::string RangeText(const LineRange& range) {
  // A single line is given as one number, so 4 to 4 reads "4" and not "4-4".
  if (range.first == range.last) return std::to_string(range.first);
  return std::to_string(range.first) + "-" + (range.last == INT64_MAX ? "" : std::to_string(range.last));
}

// The points as stored: x y, or latitude longitude (latitude first, the
// reverse of the x, y order of GeoJSON and CSV).
template <typename T>
void DumpLines(InputBase<T>& base, const std::optional<LineRange>& asked, std::ostream& out) {
  const std::int64_t lines = base.LinesToVisit();
  const LineRange range = asked.value_or(LineRange{});
  // Checked before anything is written, so a refused range leaves no partial dump. In a base of 10
  // lines, 8-12 is refused with the hint that 8- works, 11- is refused without it, and 8- passes
  // because its open end is not compared. Without --lines nothing is refused, not even for a base
  // with no lines.
  if (asked && (range.first > lines || (range.last != INT64_MAX && range.last > lines))) {
    throw Failure("--lines " + RangeText(range) + " goes beyond the lines of " + base.Location().name +
                  ": it has " + (lines == 0 ? std::string("none") : Plural(lines, "line", "lines")) +
                  (range.first <= lines ? " (" + std::to_string(range.first) + "- gives the lines from " +
                                              std::to_string(range.first) + " to its last)"
                                        : ""));
  }
  TextWriter text(out);
  text << "# " << base.Location().name << ": " << VariantName(VariantOf<T>()) << " base, " << lines
       << " lines; each line record, then its points in the order the base stores them: "
       << (core::kStoresLatitudeFirst<T> ? "point latitude longitude (latitude first)\n" : "point x y\n");
  Line<T> line;
  // Brings an open end down to the number of the last line, so the loop stops there.
  const std::int64_t last = std::min(range.last, lines);
  for (std::int64_t i = range.first; i <= last; ++i) {
    base.ReadLine(i, line);
    const core::LineIndexRecord& record = line.record;
    text << "line " << i << ": code " << record.LineCode << ", aux1 " << record.Auxiliary1 << ", aux2 "
         << record.Auxiliary2 << ", FirstPoint " << record.FirstPoint << ", LastPoint " << record.LastPoint
         << ", ";
    // Each case must end the text line begun above. A state added without a case here would leave
    // it open, and whatever is written next would run on in it.
    switch (line.state) {
      case core::LineState::kNonPositive:
        text << "no points (a point number not above 0: the filters skip it)\n";
        break;
      case core::LineState::kRecordZero:
        text << "no points (FirstPoint rounds to record 0)\n";
        break;
      case core::LineState::kReversed:
        text << "no points (LastPoint < FirstPoint)\n";
        break;
      case core::LineState::kRead:
        text << static_cast<std::int64_t>(line.count) << (line.count == 1 ? " point" : " points");
        // A cut line is no error: it is marked, and the points counted in line.count are still
        // listed.
        if (line.read.cut) {
          text << " (cut: the range runs past the end of the point file, read up to record "
               << line.read.last_record_read << ")";
        }
        text << '\n';
        break;
    }
    // Points are numbered from 1 within each line, so the number is not the point record's: in a
    // line with FirstPoint 6, record 6 is point 1.
    for (std::int32_t k = 0; k < line.count; ++k) {
      text << static_cast<std::int64_t>(k + 1) << ' ' << line.first[k] << ' ' << line.second[k] << '\n';
    }
  }
}

}  // namespace

// The location comes first because choosing the variant needs it, and the variant in turn settles
// the coordinate type with which the base is opened.
void Dump(platform::FileSystem& files, const std::string& base_name, std::optional<Variant> variant,
          const std::optional<LineRange>& range, std::ostream& out) {
  const BaseLocation location = LocateInputBase(files, base_name);
  const VariantChoice choice = ChooseVariant(files, location, variant);
  WithCoordinateType(choice.variant, [&]<typename T>() {
    InputBase<T> base(files, location);
    DumpLines(base, range, out);
  });
}

}  // namespace linebase
