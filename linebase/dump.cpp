// linebase dump: every line record and its points as text, one point a line.

#include "linebase/commands.h"
#include "linebase/input_base.h"

namespace linebase {
namespace {

// Dump finds the base, settles its variant and opens it with the matching coordinate type;
// DumpLines then prints a heading and the asked range of lines. For each line it gives the
// record's own fields, then either the reason there are no points or their number, then the
// points. Coordinates stay in stored order, latitude first in a map base, whereas the exports give
// x before y.
template <typename T>
void DumpLines(InputBase<T>& base, const LineRange& range, std::ostream& out) {
  TextWriter text(out);
  text << "# " << base.Location().name << ": " << VariantName(VariantOf<T>()) << " base, "
       << base.LinesToVisit() << " lines; each line record, then its points: "
       << (core::kStoresLatitudeFirst<T> ? "point latitude longitude\n" : "point x y\n");
  Line<T> line;
  // A range that runs past the base is cut to its last line; one that starts beyond it prints the
  // heading alone.
  const std::int64_t last = std::min(range.last, base.LinesToVisit());
  for (std::int64_t i = range.first; i <= last; ++i) {
    base.ReadLine(i, line);
    const core::LineIndexRecord& record = line.record;
    text << "line " << i << ": code " << record.LineCode << ", aux1 " << record.Auxiliary1 << ", aux2 "
         << record.Auxiliary2 << ", FirstPoint " << record.FirstPoint << ", LastPoint " << record.LastPoint << ", ";
    switch (line.state) {
      case core::LineState::kNonPositive:
        text << "no points (a point number not above 0: the filters skip it)\n";
        break;
      case core::LineState::kRecordZero: text << "no points (FirstPoint rounds to record 0)\n"; break;
      case core::LineState::kReversed: text << "no points (LastPoint < FirstPoint)\n"; break;
      case core::LineState::kRead:
        text << static_cast<std::int64_t>(line.count) << (line.count == 1 ? " point" : " points");
        if (line.read.cut) {
          text << " (cut: the range runs past the end of the point file, read up to record "
               << line.read.last_record_read << ")";
        }
        text << '\n';
        break;
    }
    // This loop runs whatever the state was, so a line with a count of 0 adds nothing. Points are
    // numbered from 1 within their line, not by their record in the point file: with FirstPoint
    // 101 the first one still shows as 1.
    for (std::int32_t k = 0; k < line.count; ++k) {
      text << static_cast<std::int64_t>(k + 1) << ' ' << line.first[k] << ' ' << line.second[k] << '\n';
    }
  }
}

}  // namespace

void Dump(platform::FileSystem& files, const std::string& base_name, std::optional<Variant> variant,
          const LineRange& range, std::ostream& out) {
  const BaseLocation location = LocateInputBase(files, base_name);
  const VariantChoice choice = ChooseVariant(files, location, variant);
  WithCoordinateType(choice.variant, [&]<typename T>() {
    InputBase<T> base(files, location);
    DumpLines(base, range, out);
  });
}

}  // namespace linebase
