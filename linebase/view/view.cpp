// linebase view: a base, or the two bases of a filter run, as one HTML page
// that draws them on a canvas (before under after, zoom and pan, the kept
// and dropped vertices) with the report of compare beside the map. The page
// holds all it needs: its script, and the points as typed arrays in base64,
// with the level of detail of each point for drawing at low zoom.

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <nlohmann/json.hpp>

#include "core/coordinate_order.h"
#include "core/line_kind.h"
#include "core/thinning.h"
#include "linebase/bases/input_base.h"
#include "linebase/bases/summary.h"
#include "linebase/bases/text_files.h"
#include "linebase/report/quality_report.h"
#include "linebase/report/report_forms.h"
#include "linebase/report/run_bases.h"
#include "linebase/view/commands.h"
#include "linebase/view/view_page.h"
#include "platform/memory_console.h"

namespace linebase {
namespace {

using Json = nlohmann::ordered_json;

// A coordinate goes into the page as a whole number of steps from the low
// corner of the box of both bases; the box spans this many steps each way,
// some nine decimal digits, finer than a single holds a drawing's x.
constexpr double kGridSteps = 1 << 30;
// Level L of detail is the base thinned with the tolerance t0 / 2^L, t0 the
// larger side of the box over kCoarsestDivisions (a few pixels when the
// page shows the whole). A point's byte is the coarsest level that keeps
// it, kFullDetailOnly when only the base itself has it.
constexpr int kDetailLevels = 16;
constexpr std::uint8_t kFullDetailOnly = 255;
constexpr double kCoarsestDivisions = 256;
// A map base's latitude axis is stretched by 1/cos of a latitude, no more
// than this (a box that reaches a pole); the page takes the same bound.
constexpr double kLargestStretch = 20;
// Points read before their levels are marked, on all cores.
constexpr std::int64_t kBatchPoints = 1 << 20;
// Crossings the page lists, each a link that zooms there.
constexpr std::size_t kCrossingsShown = 10000;
// Where the page's template takes the data.
constexpr std::string_view kDataMark = "<!-- linebase view data -->";

// Bytes as base64, written as they come.
class Base64Writer {
 public:
  explicit Base64Writer(TextWriter& text) : text_(text) { chunk_.reserve(kChunk + 4); }
  ~Base64Writer() { Finish(); }
  Base64Writer(const Base64Writer&) = delete;
  Base64Writer& operator=(const Base64Writer&) = delete;

  void Byte(std::uint8_t byte) {
    group_[count_++] = byte;
    if (count_ == 3) Group();
  }
  // Numbers of 32 bits, least significant byte first, as typed arrays read
  // them on every current machine.
  void Word(std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<std::uint8_t>(word >> shift));
  }
  void Value(std::uint8_t value) { Byte(value); }
  void Value(std::int32_t value) { Word(static_cast<std::uint32_t>(value)); }
  void Value(std::uint32_t value) { Word(value); }
  void Value(float value) { Word(std::bit_cast<std::uint32_t>(value)); }

  // The last bytes, padded with '='.
  void Finish() {
    if (count_ > 0) {
      const int count = count_;
      for (int i = count_; i < 3; ++i) group_[i] = 0;
      Group();
      chunk_.resize(chunk_.size() - static_cast<std::size_t>(3 - count));
      chunk_.append(static_cast<std::size_t>(3 - count), '=');
    }
    text_ << chunk_;
    chunk_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  void Group() {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::uint32_t bits = (std::uint32_t{group_[0]} << 16) | (std::uint32_t{group_[1]} << 8) | group_[2];
    for (int shift = 18; shift >= 0; shift -= 6) chunk_.push_back(kDigits[(bits >> shift) & 63]);
    count_ = 0;
    if (chunk_.size() >= kChunk) {
      text_ << chunk_;
      chunk_.clear();
    }
  }

  TextWriter& text_;
  std::string chunk_;
  std::uint8_t group_[3] = {};
  int count_ = 0;
};

void BeginData(TextWriter& text, std::string_view id) {
  text << "<script type=\"application/octet-stream\" id=\"" << id << "\">";
}

void EndData(TextWriter& text) { text << "</script>\n"; }

template <typename V>
void DataElement(TextWriter& text, const std::string& id, const std::vector<V>& values) {
  BeginData(text, id);
  {
    Base64Writer data(text);
    for (const V value : values) data.Value(value);
  }
  EndData(text);
}

// Whole steps of the grid over the box: x = x0 + steps * step_x.
struct Grid {
  double x0 = 0;
  double y0 = 0;
  double step_x = 1;
  double step_y = 1;

  explicit Grid(const PlotBox& box) {
    if (box.empty) return;
    x0 = box.min_x;
    y0 = box.min_y;
    if (box.max_x > box.min_x) step_x = (box.max_x - box.min_x) / kGridSteps;
    if (box.max_y > box.min_y) step_y = (box.max_y - box.min_y) / kGridSteps;
  }
  static std::int32_t Steps(double value, double origin, double step) {
    return static_cast<std::int32_t>(std::clamp(std::round((value - origin) / step), 0.0, kGridSteps));
  }
  std::int32_t X(double x) const { return Steps(x, x0, step_x); }
  std::int32_t Y(double y) const { return Steps(y, y0, step_y); }
};

// The plane the levels of detail are thinned in (meta.stretch): a map
// base's latitude stretched by 1/cos of the middle latitude of the box, as
// the page draws it when it shows the whole. The page stretches by the
// latitude at the centre of its view, so that a degree of latitude is as
// long as it is there against a degree of longitude, and picks its level by
// the larger of the scales of x and of y in this plane.
double Stretch(Variant variant, const PlotBox& box) {
  if (variant != Variant::kMap || box.empty) return 1;
  const double middle = (box.min_y + box.max_y) / 2 * std::numbers::pi / 180;
  return 1 / std::max(std::fabs(std::cos(middle)), 1 / kLargestStretch);
}

// The coarsest tolerance, in the plane the page draws in.
double CoarsestTolerance(const PlotBox& box, double stretch) {
  if (box.empty) return 1;
  const double larger = std::max(box.max_x - box.min_x, (box.max_y - box.min_y) * stretch);
  return larger > 0 && std::isfinite(larger) ? larger / kCoarsestDivisions : 1;
}

// The level of detail of each point of a stroke, by the thinning of the
// filters in the plane the page draws in: each level thinned from the next
// finer one, so that the levels nest.
template <typename T>
class DetailLevels {
 public:
  DetailLevels(double tolerance0, double stretch)
      : tolerance0_(tolerance0), stretch_(static_cast<T>(stretch)), work_(console_) {}
  DetailLevels(const DetailLevels&) = delete;
  DetailLevels& operator=(const DetailLevels&) = delete;

  void Mark(const T* x, const T* y, std::int32_t count, std::uint8_t* levels) {
    std::fill(levels, levels + count, kFullDetailOnly);
    x_.assign(x, x + count);
    y_.resize(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) y_[static_cast<std::size_t>(k)] = y[k] * stretch_;
    indices_.resize(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) indices_[static_cast<std::size_t>(k)] = k;
    for (int level = kDetailLevels - 1; level >= 0; --level) {
      if (indices_.size() <= 2) {
        for (const std::int32_t k : indices_) levels[k] = 0;
        return;
      }
      const T tolerance = static_cast<T>(std::ldexp(tolerance0_, -level));
      thinned_x_ = x_;
      thinned_y_ = y_;
      std::int32_t kept = static_cast<std::int32_t>(thinned_x_.size());
      core::ThinLine(thinned_x_.data(), thinned_y_.data(), kept, tolerance * tolerance, work_);
      // The kept points are points of the finer level, in order.
      kept_.clear();
      std::size_t from = 0;
      for (std::int32_t i = 0; i < kept; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        while (from + 1 < x_.size() && (x_[from] != thinned_x_[at] || y_[from] != thinned_y_[at])) ++from;
        kept_.push_back(indices_[from]);
        x_[i] = x_[from];
        y_[i] = y_[from];
        ++from;
      }
      x_.resize(kept_.size());
      y_.resize(kept_.size());
      indices_.swap(kept_);
      for (const std::int32_t k : indices_) levels[k] = static_cast<std::uint8_t>(level);
    }
  }

 private:
  double tolerance0_;
  T stretch_;
  platform::MemoryConsole console_;
  core::ThinningWorkspace work_;
  std::vector<T> x_, y_, thinned_x_, thinned_y_;
  std::vector<std::int32_t> indices_, kept_;  // in the stroke, of the points of the level
};

// What the page gets of a base besides its points: the strokes it draws (a
// line, or a piece of a piece-code line, so that no stroke joins one ring to
// the next), the lines, and the level of detail of each point.
struct ViewedBase {
  std::vector<std::uint8_t> levels;
  std::vector<std::uint32_t> stroke_starts{0};  // point index; the last is the number of points
  std::vector<std::uint32_t> stroke_lines;      // line index, from 0
  std::vector<float> codes;                     // by line
  std::vector<std::uint8_t> kinds;              // core::LineKind
  std::vector<std::int32_t> counts;             // points by line
  std::vector<std::uint32_t> line_starts;       // index of each line's first point
};

// One pass over the base: its points into the page as they come, in line
// order, x and y (longitude, latitude) on the grid; the rest kept. The lines
// are read in batches, whose strokes get their levels on all cores.
template <typename T>
ViewedBase WritePoints(InputBase<T>& base, const std::string& role, const Grid& grid, double stretch,
                       double tolerance0, TextWriter& text) {
  struct Stroke {
    std::size_t line;  // in the batch
    std::int32_t start, count;
  };
  ViewedBase viewed;
  tbb::enumerable_thread_specific<DetailLevels<T>> detail(tolerance0, stretch);
  std::vector<Line<T>> batch;
  std::vector<std::size_t> batch_firsts;  // the index of each batch line's first point
  std::vector<Stroke> strokes;
  BeginData(text, role + "-xy");
  {
    Base64Writer xy(text);
    const std::int64_t lines = base.LinesToVisit();
    for (std::int64_t next = 1; next <= lines;) {
      std::size_t read = 0;
      std::int64_t points = 0;
      strokes.clear();
      batch_firsts.clear();
      for (; next <= lines && points < kBatchPoints; ++next, ++read) {
        if (batch.size() == read) batch.emplace_back();
        Line<T>& line = batch[read];
        base.ReadLine(next, line);
        points += line.count;
        const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
        const core::LineKind kind = core::KindOfCode(line.record.LineCode);
        const std::size_t first = viewed.levels.size();
        batch_firsts.push_back(first);
        viewed.codes.push_back(line.record.LineCode);
        viewed.kinds.push_back(static_cast<std::uint8_t>(KindIndex(kind)));
        viewed.counts.push_back(line.count);
        viewed.line_starts.push_back(static_cast<std::uint32_t>(first));
        viewed.levels.resize(first + static_cast<std::size_t>(line.count));
        for (std::int32_t start = 0; start < line.count;) {
          const std::int32_t end =
              kind == core::LineKind::kPieces ? core::PieceEnd(x, y, start, line.count) : line.count - 1;
          strokes.push_back({read, start, end - start + 1});
          viewed.stroke_lines.push_back(static_cast<std::uint32_t>(next - 1));
          viewed.stroke_starts.push_back(
              static_cast<std::uint32_t>(first + static_cast<std::size_t>(end) + 1));
          start = end + 1;
        }
      }
      // Each stroke's levels are its own, whatever thread marks them.
      tbb::parallel_for(std::size_t{0}, strokes.size(), [&](std::size_t n) {
        const Stroke& stroke = strokes[n];
        const Line<T>& line = batch[stroke.line];
        const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
        detail.local().Mark(
            x + stroke.start, y + stroke.start, stroke.count,
            viewed.levels.data() + batch_firsts[stroke.line] + static_cast<std::size_t>(stroke.start));
      });
      for (std::size_t b = 0; b < read; ++b) {
        const auto [x, y] = core::StoredToXY<T, const T*>(batch[b].first.data(), batch[b].second.data());
        for (std::int32_t k = 0; k < batch[b].count; ++k) {
          xy.Value(grid.X(static_cast<double>(x[k])));
          xy.Value(grid.Y(static_cast<double>(y[k])));
        }
      }
    }
  }
  EndData(text);
  return viewed;
}

void WriteBaseData(TextWriter& text, const std::string& role, const ViewedBase& viewed) {
  DataElement(text, role + "-levels", viewed.levels);
  DataElement(text, role + "-strokes", viewed.stroke_starts);
  DataElement(text, role + "-stroke-lines", viewed.stroke_lines);
  DataElement(text, role + "-codes", viewed.codes);
  DataElement(text, role + "-kinds", viewed.kinds);
  DataElement(text, role + "-counts", viewed.counts);
}

// The points of BEFORE that their line of AFTER keeps, one bit a point (the
// lowest bit first), for each line of AFTER the line of BEFORE it stands
// for (0: none), and whether it was written as read (1) or not (0).
void WriteMatching(TextWriter& text, const LineMatching& matching, const ViewedBase& before,
                   const ViewedBase& after) {
  std::vector<std::uint8_t> kept((before.levels.size() + 7) / 8, 0);
  std::vector<std::int32_t> match;
  for (std::size_t j = 1; j < matching.pairings.size(); ++j) {
    const LinePairing& pairing = matching.pairings[j];
    match.push_back(static_cast<std::int32_t>(pairing.before_line));
    if (pairing.before_line == 0) continue;
    const std::size_t first = before.line_starts[static_cast<std::size_t>(pairing.before_line - 1)];
    for (std::int32_t k = 0; k < after.counts[j - 1]; ++k) {
      const std::size_t point =
          first + static_cast<std::size_t>(matching.kept[pairing.offset + static_cast<std::size_t>(k)]);
      kept[point / 8] = static_cast<std::uint8_t>(kept[point / 8] | (1u << (point % 8)));
    }
  }
  DataElement(text, "before-kept", kept);
  DataElement(text, "after-match", match);
  std::vector<std::uint8_t> unthinned;
  for (std::size_t j = 1; j < matching.unthinned.size(); ++j)
    unthinned.push_back(matching.unthinned[j] ? 1 : 0);
  DataElement(text, "after-unthinned", unthinned);
}

// JSON inside a script element: "</script" would end it, and "<!--" followed
// by "<script" would make the rest of the page part of it. A '<' stands only
// in strings of JSON, where "\u003c" is the same character.
std::string ScriptJson(const Json& json) {
  const std::string dumped = json.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string text;
  text.reserve(dumped.size());
  for (const char c : dumped) {
    if (c == '<') {
      text += "\\u003c";
    } else {
      text.push_back(c);
    }
  }
  return text;
}

Json BaseMeta(const std::string& role, const std::string& name, const Tally& total) {
  return Json{{"role", role}, {"name", name}, {"lines", total.lines}, {"points", total.points}};
}

struct PageBases {
  Json meta;  // the bases' names and sizes, the report
  PlotBox box;
};

template <typename T>
void WritePage(platform::FileSystem& files, const std::string& path, InputBase<T>& before,
               InputBase<T>* after, const QualityReport* report, const PageBases& bases) {
  const Variant variant = VariantOf<T>();
  const double stretch = Stretch(variant, bases.box);
  const double tolerance0 = CoarsestTolerance(bases.box, stretch);
  const Grid grid(bases.box);
  Json meta = bases.meta;
  meta["variant"] = VariantName(variant);
  meta["grid"] = {{"x0", grid.x0}, {"y0", grid.y0}, {"step_x", grid.step_x}, {"step_y", grid.step_y}};
  if (!bases.box.empty) {
    meta["box"] = {{"min_x", bases.box.min_x},
                   {"min_y", bases.box.min_y},
                   {"max_x", bases.box.max_x},
                   {"max_y", bases.box.max_y}};
  }
  meta["stretch"] = stretch;
  meta["tolerance0"] = tolerance0;
  meta["levels"] = kDetailLevels;
  meta["kinds"] = Json::array();
  for (const core::LineKind kind :
       {core::LineKind::kWholeLine, core::LineKind::kPieces, core::LineKind::kCopied}) {
    meta["kinds"].push_back(KindName(kind));
  }
  if (report != nullptr) {
    Json json = ReportJson(*report, std::nullopt);
    for (std::size_t i = 0; i < report->codes.size(); ++i)
      json["codes"][i]["kept"] = KeptShare(report->codes[i]);
    json["all"]["kept"] = Share(report->all.after.points, report->all.before.points);
    meta["report"] = json;
  }

  const std::string_view page = ViewPage();
  const std::size_t mark = page.find(kDataMark);
  OutputFile file(files, path);
  {
    TextWriter text(file.Stream());
    text << page.substr(0, mark);
    text << "<script type=\"application/json\" id=\"view-meta\">" << ScriptJson(meta) << "</script>\n";
    const ViewedBase was = WritePoints(before, "before", grid, stretch, tolerance0, text);
    WriteBaseData(text, "before", was);
    if (after != nullptr) {
      const ViewedBase is = WritePoints(*after, "after", grid, stretch, tolerance0, text);
      WriteBaseData(text, "after", is);
      WriteMatching(text, *report->matching, was, is);
    }
    text << page.substr(mark + kDataMark.size());
  }
  file.Commit();
}

}  // namespace

void View(platform::FileSystem& files, const std::string& before_name,
          const std::optional<std::string>& after_name, const std::string& page, const RunReading& reading,
          std::ostream& out) {
  const std::string kind = FileKind(page);
  if (kind != ".html" && kind != ".htm") throw Failure("the view is an HTML page: name it .html");
  if (!after_name && (reading.ellipsoid || reading.projection || reading.tolerance)) {
    throw Failure(std::string(reading.ellipsoid    ? "--ellipsoid"
                              : reading.projection ? "--projection"
                                                   : "--tolerance") +
                  " is for the report of a run: give BEFORE and AFTER");
  }
  if (after_name) {
    const RunBases bases = LocateRunBases(files, before_name, *after_name, reading, "view");
    for (const BaseLocation* base : {&bases.before, &bases.after}) RefuseWritingOver(files, *base, page);
    WithCoordinateType(bases.variant, [&]<typename T>() {
      InputBase<T> was(files, bases.before);
      InputBase<T> is(files, bases.after);
      ReportOptions options;
      options.ellipsoid = bases.ellipsoid;
      options.tolerance = bases.tolerance;
      options.matching = true;
      options.crossings_listed = kCrossingsShown;
      const QualityReport report = BuildQualityReport(was, is, options);
      PageBases shown;
      shown.meta["title"] = "Before and after: " + report.before_name + " and " + report.after_name;
      shown.meta["bases"] = {BaseMeta("before", report.before_name, report.before_total),
                             BaseMeta("after", report.after_name, report.after_total)};
      shown.box = report.before_box;
      shown.box.Add(report.after_box);
      WritePage(files, page, was, &is, &report, shown);
    });
  } else {
    const BaseLocation location = LocateInputBase(files, before_name);
    RefuseWritingOver(files, location, page);
    const VariantChoice choice = ChooseVariant(files, location, reading.variant);
    WithCoordinateType(choice.variant, [&]<typename T>() {
      InputBase<T> base(files, location);
      const Summary<T> summary = Summarise(base);
      PageBases shown;
      shown.meta["title"] = location.name + ": " + std::string(VariantName(choice.variant)) + " base";
      shown.meta["bases"] = {BaseMeta("before", location.name, {summary.lines, summary.points})};
      shown.box = summary.box.template As<double>();
      WritePage<T>(files, page, base, nullptr, nullptr, shown);
    });
  }
  out << "view " << page << '\n';
}

}  // namespace linebase
