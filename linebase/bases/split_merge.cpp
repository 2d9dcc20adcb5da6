// linebase split and merge: a part of a base written as a base of its own,
// and bases of one variant joined into one. Point records are copied byte
// for byte; beside each part lies its line list, PART.LINES, the number each
// of its lines has in the base it came from, from which merge puts the lines
// of the parts back in that base's order. Parts that together hold every
// line of a base merge back into that base, byte for byte, when the filters
// or linebase wrote it.

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "core/coordinate_order.h"
#include "core/line_data_base.h"
#include "linebase/bases/base_builder.h"
#include "linebase/bases/base_part.h"
#include "linebase/bases/commands.h"
#include "linebase/bases/input_base.h"
#include "linebase/bases/text_files.h"
#include "platform/number_text.h"

namespace linebase {
namespace {

constexpr std::string_view kListExtension = ".LINES";
constexpr std::string_view kListSource = "lines of ";

// The lines of a base a line list stands for: the name (without its folder)
// and line count of the base they came from, and for each line in order its number there and its
// code (by which merge sees that the list still fits the lines beside it).
struct LineList {
  std::string source;
  std::int64_t source_lines = 0;
  struct Row {
    std::int64_t number;
    float code;
  };
  std::vector<Row> rows;
};

std::string ListName(const std::string& base) { return base + std::string(kListExtension); }

// A base as its list names it: without its folder, so that parts split from
// it by any path name it alike.
std::string SourceName(const std::string& base) { return base.substr(base.rfind('/') + 1); }

void WriteList(platform::FileSystem& files, const std::string& base, const LineList& list,
               std::string_view made_by) {
  OutputFile file(files, ListName(base));
  {
    TextWriter text(file.Stream());
    text << "# linebase " << made_by << ": the number in " << list.source << " of each line of " << base
         << ", and its code\n"
         << kListSource << list.source << ": " << list.source_lines << '\n';
    for (const LineList::Row& row : list.rows) text << row.number << ' ' << row.code << '\n';
  }
  file.Commit();
}

// The list beside base; nothing when there is none. A list that cannot be
// read as one gives its fault in reason.
std::optional<LineList> ReadList(platform::FileSystem& files, const std::string& base, std::string& reason) {
  const std::string path = ListName(base);
  std::string why;
  const std::optional<std::string> contents = files.ReadTextFile(path, &why);
  if (!contents) {
    if (files.Status(path).Exists()) reason = path + " cannot be read: " + why;
    return std::nullopt;
  }
  LineList list;
  std::istringstream lines(*contents);
  bool header = false;
  std::int64_t row_number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++row_number;
    if (line.empty() || line[0] == '#') continue;
    const auto fault = [&](std::string_view what) {
      reason = path + " line " + std::to_string(row_number) + ": " + std::string(what);
      return std::nullopt;
    };
    if (!header) {
      const std::size_t colon = line.rfind(": ");
      if (line.rfind(kListSource, 0) != 0 || colon == std::string::npos || colon < kListSource.size())
        return fault("not \"lines of BASE: COUNT\"");
      list.source = line.substr(kListSource.size(), colon - kListSource.size());
      const std::optional<double> count = platform::ParseNumberText<double>(line.substr(colon + 2));
      if (!count || *count < 0 || *count != static_cast<double>(static_cast<std::int64_t>(*count)))
        return fault("the line count is no whole number");
      list.source_lines = static_cast<std::int64_t>(*count);
      header = true;
      continue;
    }
    const std::size_t blank = line.find(' ');
    const std::optional<double> number =
        platform::ParseNumberText<double>(std::string_view(line).substr(0, blank));
    const std::optional<float> code =
        blank == std::string::npos
            ? std::nullopt
            : platform::ParseNumberText<float>(std::string_view(line).substr(blank + 1));
    if (!number || !code || *number < 1 || *number > static_cast<double>(list.source_lines) ||
        *number != static_cast<double>(static_cast<std::int64_t>(*number))) {
      return fault("not \"NUMBER CODE\" with a line number from 1 to " + std::to_string(list.source_lines));
    }
    list.rows.push_back({static_cast<std::int64_t>(*number), *code});
  }
  if (!header) {
    reason = path + " names no base (\"lines of BASE: COUNT\")";
    return std::nullopt;
  }
  return list;
}

// A base read as the filters read it, with its point records as stored.
template <typename T>
class RecordReader {
 public:
  RecordReader(platform::FileSystem& files, const BaseLocation& location)
      : location_(location),
        base_(files, location.name, core::LineDataBase<T>::Use::kInput),
        headers_(base_.ReadBaseHeaders()),
        lines_(base_.LinesToVisit(headers_.LineCount)) {}

  const BaseLocation& Location() const { return location_; }
  const core::BaseHeaders<T>& Headers() const { return headers_; }
  std::int64_t Lines() const { return lines_; }
  core::LineIndexRecord Record(std::int64_t number) {
    return base_.ReadLineIndex(static_cast<float>(number));
  }

  // The point records of the line of this record; a line whose range the
  // filters do not read gets none.
  void Read(const core::LineIndexRecord& record) {
    read_ = core::LinePointsRead{};
    readable_ = core::ClassifyPointRange(record) == core::LineState::kRead;
    empty_ = core::WrittenWithoutPoints(record);
    if (readable_) read_ = base_.ReadLinePointRecords(record, records_);
  }
  // The line read is written: counted when it has no readable points, or is
  // cut at the end of the point file.
  void Written() {
    if (!readable_ && !empty_) ++unreadable_;
    if (read_.cut) ++cut_;
  }
  const std::uint8_t* Records() const { return records_.data(); }
  std::int32_t Count() const { return read_.count; }

  // The points of the line read, as x, y (longitude, latitude).
  PlotBox Box() {
    core::LineDataBase<T>::DecodePointRecords(records_.data(), read_.count, first_, second_);
    const auto [x, y] = core::StoredToXY<T, const T*>(first_.data(), second_.data());
    PlotBox box;
    for (std::int32_t k = 0; k < read_.count; ++k)
      box.Add(static_cast<double>(x[k]), static_cast<double>(y[k]));
    return box;
  }
  // Lines with no readable points, or cut at the end of the point file.
  void Tell(std::ostream& err) const {
    if (unreadable_ > 0) {
      err << "linebase: " << unreadable_ << " line(s) of " << location_.name
          << " have no readable points (see linebase info); written without points\n";
    }
    if (cut_ > 0) {
      err << "linebase: " << cut_ << " line(s) of " << location_.name
          << " run past the end of the point file; written with the points up to its end\n";
    }
  }

 private:
  BaseLocation location_;
  core::LineDataBase<T> base_;
  core::BaseHeaders<T> headers_;
  std::int64_t lines_;
  core::LinePointsRead read_;
  bool readable_ = false;
  std::vector<std::uint8_t> records_;
  std::vector<T> first_, second_;
  std::int64_t unreadable_ = 0;
  bool empty_ = false;  // written with no point: no damage
  std::int64_t cut_ = 0;
};

// The output base may not be one of the bases read: it would be replaced
// while they are.
void RefuseInputAsOutput(platform::FileSystem& files, const std::vector<BaseLocation>& inputs,
                         const std::string& output) {
  for (const BaseLocation& input : inputs) {
    for (const std::string& in : {input.index_path, input.point_path}) {
      for (const char* extension : {".NDX", ".LSF"}) {
        if (files.SameFile(in, output + extension)) {
          throw Failure("the output base " + output + " is " + input.name + ", a base it reads");
        }
      }
    }
  }
}

template <typename T>
void SplitBase(platform::FileSystem& files, const BaseLocation& location, const std::string& output,
               const BasePart& part, bool overwrite, std::ostream& out, std::ostream& err) {
  RecordReader<T> base(files, location);
  const std::int64_t lines = base.Lines();
  if (part.lines &&
      (part.lines->first > lines || (part.lines->last != INT64_MAX && part.lines->last > lines))) {
    throw Failure("--lines goes beyond the lines of " + location.name + ": it has " +
                  (lines == 0 ? std::string("none") : Plural(lines, "line", "lines")));
  }
  BaseBuilder<T> builder(files, output, overwrite);
  builder.Headers() = base.Headers();
  LineList list{SourceName(location.name), lines, {}};
  for (std::int64_t i = 1; i <= lines; ++i) {
    const core::LineIndexRecord record = base.Record(i);
    if (!part.Selects(i, record.LineCode)) continue;
    base.Read(record);
    if (part.window && !part.HoldsMiddle(base.Box(), VariantOf<T>() == Variant::kMap)) continue;
    builder.AddLineRecords(base.Records(), base.Count(), record, "line " + std::to_string(i));
    base.Written();
    list.rows.push_back({i, record.LineCode});
  }
  builder.Finish();
  WriteList(files, builder.Name(), list, "split");
  base.Tell(err);
  out << "split " << builder.Name() << ": " << Plural(builder.LinesWritten(), "line", "lines") << ", "
      << Plural(builder.PointsWritten(), "point", "points") << " of " << location.name << " ("
      << part.Text(VariantOf<T>()) << "); " << ListName(builder.Name()) << " holds their numbers in "
      << location.name << '\n';
}

// Where each line of the merged base comes from: an input and its line.
struct MergedLine {
  std::size_t input;
  std::int64_t line;
};

// The order the line lists of the inputs give, when each input has one and
// they fit: each list names the same base, holds a row for each line of its
// input with that line's code, and no number comes twice. Nothing, with the
// reason in why (empty when no input has a list), when they do not.
template <typename T>
std::optional<std::vector<std::pair<std::int64_t, MergedLine>>> OrderOfLists(
    platform::FileSystem& files, std::vector<std::unique_ptr<RecordReader<T>>>& inputs, LineList& source,
    std::string& why) {
  std::vector<std::optional<LineList>> lists;
  std::vector<std::string> without;
  for (auto& input : inputs) {
    std::string reason;
    lists.push_back(ReadList(files, input->Location().name, reason));
    if (!reason.empty()) {
      why = reason;
      return std::nullopt;
    }
    if (!lists.back()) without.push_back(input->Location().name);
  }
  if (without.size() == inputs.size()) return std::nullopt;
  if (!without.empty()) {
    why = without.front() + " has no line list " + ListName(without.front());
    return std::nullopt;
  }
  source = LineList{lists[0]->source, lists[0]->source_lines, {}};
  std::vector<std::pair<std::int64_t, MergedLine>> order;
  std::set<std::int64_t> numbers;
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    const LineList& list = *lists[n];
    RecordReader<T>& input = *inputs[n];
    const std::string name = ListName(input.Location().name);
    if (list.source != source.source || list.source_lines != source.source_lines) {
      why = name + " lists lines of " + list.source + " (" + std::to_string(list.source_lines) + "), " +
            ListName(inputs[0]->Location().name) + " of " + source.source + " (" +
            std::to_string(source.source_lines) + ")";
      return std::nullopt;
    }
    if (static_cast<std::int64_t>(list.rows.size()) != input.Lines()) {
      why = name + " lists " + Plural(static_cast<std::int64_t>(list.rows.size()), "line", "lines") + ", " +
            input.Location().name + " has " + std::to_string(input.Lines());
      return std::nullopt;
    }
    for (std::int64_t i = 1; i <= input.Lines(); ++i) {
      const LineList::Row& row = list.rows[static_cast<std::size_t>(i - 1)];
      if (!(input.Record(i).LineCode == row.code)) {
        why = name + " gives line " + std::to_string(i) + " of " + input.Location().name + " the code " +
              Shortest(row.code) + ", which it has not";
        return std::nullopt;
      }
      if (!numbers.insert(row.number).second) {
        why = "line " + std::to_string(row.number) + " of " + source.source + " is listed twice";
        return std::nullopt;
      }
      order.push_back({row.number, {n, i}});
    }
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return order;
}

template <typename T>
void MergeBases(platform::FileSystem& files, const std::vector<BaseLocation>& locations,
                const std::string& output, bool overwrite, std::ostream& out, std::ostream& err) {
  std::vector<std::unique_ptr<RecordReader<T>>> inputs;
  for (const BaseLocation& location : locations)
    inputs.push_back(std::make_unique<RecordReader<T>>(files, location));
  const core::BaseHeaders<T>& first = inputs[0]->Headers();
  for (std::size_t n = 1; n < inputs.size(); ++n) {
    const core::BaseHeaders<T>& headers = inputs[n]->Headers();
    const auto differ = [&](std::string_view what, std::string_view those) {
      err << "linebase: the " << what << " of " << inputs[n]->Location().name << " differ from those of "
          << inputs[0]->Location().name << "; " << OutputBaseName(output) << " takes " << those << " of "
          << inputs[0]->Location().name << '\n';
    };
    if (headers.PointHeaderBlock != first.PointHeaderBlock) differ("header block bytes", "the header block");
    const bool same_points =
        std::equal(headers.ControlPoints.begin(), headers.ControlPoints.end(), first.ControlPoints.begin(),
                   [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; });
    if (!same_points) differ("control points", "the control points");
  }

  std::string why;
  LineList source;
  const auto restored = OrderOfLists(files, inputs, source, why);
  if (!why.empty()) {
    err << "linebase: " << why << ": the lines are joined in the order of the bases given\n";
  }
  std::vector<MergedLine> order;
  if (restored) {
    for (const auto& [number, line] : *restored) {
      order.push_back(line);
      source.rows.push_back({number, inputs[line.input]->Record(line.line).LineCode});
    }
  } else {
    for (std::size_t n = 0; n < inputs.size(); ++n) {
      for (std::int64_t i = 1; i <= inputs[n]->Lines(); ++i) order.push_back({n, i});
    }
  }

  BaseBuilder<T> builder(files, output, overwrite);
  builder.Headers() = first;
  for (const MergedLine& line : order) {
    RecordReader<T>& input = *inputs[line.input];
    const core::LineIndexRecord record = input.Record(line.line);
    input.Read(record);
    builder.AddLineRecords(input.Records(), input.Count(), record,
                           input.Location().name + " line " + std::to_string(line.line));
    input.Written();
  }
  builder.Finish();
  const std::string& name = builder.Name();
  // A merge of parts that hold some lines of their base only is a part of
  // it again, with its own list; any other leaves no list beside it.
  const bool partial = restored && static_cast<std::int64_t>(order.size()) < source.source_lines;
  if (partial) {
    WriteList(files, name, source, "merge");
  } else {
    AsFailure("cannot remove", ListName(name), [&] { files.RemoveIfPresent(ListName(name)); });
  }
  for (const auto& input : inputs) input->Tell(err);

  std::string names;
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    names += (n == 0 ? "" : n + 1 == inputs.size() ? " and " : ", ") + inputs[n]->Location().name;
  }
  out << "merge " << name << ": " << Plural(builder.LinesWritten(), "line", "lines") << ", "
      << Plural(builder.PointsWritten(), "point", "points") << " of " << names;
  if (restored) {
    out << ", in the order of " << source.source << " (from their line lists)";
    if (partial) {
      out << "; " << source.source << " has "
          << Plural(source.source_lines - static_cast<std::int64_t>(order.size()), "more line", "more lines")
          << ", in no base given (" << ListName(name) << " holds the numbers of those " << name << " has)";
    }
  } else {
    out << ", one after the other";
  }
  out << '\n';
}

}  // namespace

void Split(platform::FileSystem& files, const std::string& base_name, const std::string& output,
           const BasePart& part, std::optional<Variant> variant, bool overwrite, std::ostream& out,
           std::ostream& err) {
  if (part.Whole()) throw Failure("split needs --window, --codes or --lines: the lines of the part");
  const BaseLocation location = LocateInputBase(files, base_name);
  const VariantChoice choice = ChooseVariant(files, location, variant);
  const std::string name = OutputBaseName(output);
  RefuseInputAsOutput(files, {location}, name);
  WithCoordinateType(choice.variant,
                     [&]<typename T>() { SplitBase<T>(files, location, name, part, overwrite, out, err); });
}

void Merge(platform::FileSystem& files, const std::vector<std::string>& base_names, const std::string& output,
           std::optional<Variant> variant, bool overwrite, std::ostream& out, std::ostream& err) {
  std::vector<BaseLocation> locations;
  std::optional<VariantChoice> kind;
  for (const std::string& base_name : base_names) {
    locations.push_back(LocateInputBase(files, base_name));
    const VariantChoice choice = ChooseVariant(files, locations.back(), variant);
    if (kind && kind->variant != choice.variant) {
      throw Failure(locations.front().name + " is a " + std::string(VariantName(kind->variant)) +
                    " base and " + locations.back().name + " a " + std::string(VariantName(choice.variant)) +
                    " base: merge joins bases of one variant");
    }
    kind = choice;
  }
  const std::string name = OutputBaseName(output);
  RefuseInputAsOutput(files, locations, name);
  WithCoordinateType(kind->variant,
                     [&]<typename T>() { MergeBases<T>(files, locations, name, overwrite, out, err); });
}

}  // namespace linebase
