#include "linebase/report/quality_report.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "core/coordinate_order.h"
#include "core/map_position.h"
#include "linebase/report/crossings.h"
#include "linebase/report/deviation.h"

namespace linebase {
namespace {

// Every this many points of AFTER one x is kept to place the bands.
constexpr std::int64_t kBandSampleStep = 64;
// Dropped points measured on the ellipsoid by one task.
constexpr std::size_t kPointsPerTask = 512;

// How far apart point i of before and point k of after lie, in the larger
// of the two coordinate differences (a map base's longitudes taken modulo
// 360).
template <typename T>
double Apart(const Line<T>& before, std::int32_t i, const Line<T>& after, std::int32_t k) {
  if constexpr (core::kStoresLatitudeFirst<T>) {
    return core::MapPointsApart({before.first[i], before.second[i]}, {after.first[k], after.second[k]});
  } else {
    return std::max(std::fabs(static_cast<double>(before.first[i]) - static_cast<double>(after.first[k])),
                    std::fabs(static_cast<double>(before.second[i]) - static_cast<double>(after.second[k])));
  }
}

// Whether point k of after is point i of before: exactly for a drawing base;
// for a map base, whose kept points have been projected to the plane and
// back, the same point by core::SameMapPoint.
template <typename T>
bool Same(const Line<T>& before, std::int32_t i, const Line<T>& after, std::int32_t k) {
  if constexpr (core::kStoresLatitudeFirst<T>) {
    return core::SameMapPoint({before.first[i], before.second[i]}, {after.first[k], after.second[k]});
  } else {
    return before.first[i] == after.first[k] && before.second[i] == after.second[k];
  }
}

// The points of before that the points of after are, in order: their
// indices, or nothing when after's points are not among before's in order
// (unmatched then holds the first point of after that is not). A drawing
// base's kept points are its points exactly. A map base's are the first that
// is the same point, or the nearest of those that follow it, in case its
// points lie closer than core::kSamePointDegrees.
template <typename T>
std::optional<std::vector<std::int32_t>> KeptPoints(const Line<T>& before, const Line<T>& after,
                                                    std::int32_t& unmatched) {
  std::vector<std::int32_t> kept;
  kept.reserve(static_cast<std::size_t>(after.count));
  std::int32_t from = 0;
  for (std::int32_t k = 0; k < after.count; ++k) {
    while (from < before.count && !Same(before, from, after, k)) ++from;
    if (from == before.count) {
      unmatched = k;
      return std::nullopt;
    }
    while (from + 1 < before.count && Apart(before, from + 1, after, k) < Apart(before, from, after, k))
      ++from;
    kept.push_back(from++);
  }
  return kept;
}

// Why point k of after is not among the points of before after those
// matched before it: the point of before nearest to it.
template <typename T>
NotAmong WhyNotAmong(const Line<T>& before, const Line<T>& after, std::int32_t k) {
  const core::XYPair<T> xy = core::StoredToXY<T>(after.first[k], after.second[k]);
  NotAmong why{after.number, before.number, k + 1, static_cast<double>(xy.x), static_cast<double>(xy.y)};
  for (std::int32_t i = 0; i < before.count; ++i) {
    const double apart = Apart(before, i, after, k);
    if (why.nearest == 0 || apart < why.apart) {
      why.nearest = i + 1;
      why.apart = apart;
    }
  }
  why.out_of_order = why.nearest > 0 && Same(before, static_cast<std::int32_t>(why.nearest - 1), after, k);
  return why;
}

// The closed pieces of a line of a piece code, and those of them with fewer
// than four points.
template <typename T>
void CountRings(const Line<T>& line, CodeQuality& quality) {
  const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
  for (std::int32_t start = 0; start < line.count;) {
    const std::int32_t end = core::PieceEnd(x, y, start, line.count);
    if (end > start && x[end] == x[start] && y[end] == y[start]) {
      ++quality.rings;
      if (end - start + 1 < 4) ++quality.rings_without_area;
    }
    start = end + 1;
  }
}

double Median(std::vector<double>& values) {
  if (values.empty()) return 0;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return lower + (upper - lower) / 2;
}

// The deviations of all dropped points, held once: in the order the lines
// come, each line's under its code.
class Deviations {
 public:
  void Reserve(std::size_t count) { values_.reserve(count); }

  void Add(float code, double value, const PointPlace& place) {
    if (runs_.empty() || !CodeOrder::Same(runs_.back().code, code))
      runs_.push_back({code, values_.size(), 0});
    runs_.back().end = values_.size() + 1;
    Largest(by_code_[code], value, place);
    Largest(all_, value, place);
    values_.push_back(value);
  }

  // Counts and medians; the values are spent.
  std::map<float, Deviation, CodeOrder> ByCode() {
    std::vector<double> of_code;
    for (auto& [code, deviation] : by_code_) {
      of_code.clear();
      for (const Run& run : runs_) {
        if (!CodeOrder::Same(run.code, code)) continue;
        of_code.insert(of_code.end(), values_.begin() + static_cast<std::ptrdiff_t>(run.begin),
                       values_.begin() + static_cast<std::ptrdiff_t>(run.end));
      }
      deviation.dropped = static_cast<std::int64_t>(of_code.size());
      deviation.median = Median(of_code);
    }
    return by_code_;
  }
  Deviation All() {
    all_.dropped = static_cast<std::int64_t>(values_.size());
    all_.median = Median(values_);
    std::vector<double>().swap(values_);
    return all_;
  }

 private:
  struct Run {
    float code;
    std::size_t begin, end;
  };
  static void Largest(Deviation& deviation, double value, const PointPlace& place) {
    if (deviation.dropped++ == 0 || value > deviation.largest) {
      deviation.largest = value;
      deviation.largest_at = place;
    }
  }

  std::vector<double> values_;
  std::vector<Run> runs_;
  std::map<float, Deviation, CodeOrder> by_code_;
  Deviation all_;
};

struct DroppedPoint {
  std::int32_t index;        // in the line of BEFORE
  std::int32_t kept_before;  // the kept points of AFTER around it
  std::int32_t kept_after;
};

struct CandidateCrossing {
  Segment a;
  Segment b;
  MeetingPoint at;
};

template <typename T>
class ReportBuilder {
 public:
  ReportBuilder(InputBase<T>& before, InputBase<T>& after, const ReportOptions& options)
      : before_(before),
        after_(after),
        segments_per_band_(std::max<std::size_t>(options.segments_per_band, 1)),
        crossings_listed_(options.crossings_listed),
        tolerance_(options.tolerance),
        matching_(options.matching),
        geodesic_(options.ellipsoid.semi_major_axis, options.ellipsoid.semi_minor_axis) {
    report_.variant = VariantOf<T>();
    report_.tolerance = options.tolerance;
    report_.before_name = before.Location().name;
    report_.after_name = after.Location().name;
    if (report_.variant == Variant::kMap) report_.ellipsoid = options.ellipsoid;
  }

  QualityReport Build() {
    Tallies();
    deviations_.Reserve(static_cast<std::size_t>(
        std::max<std::int64_t>(report_.before_total.points - report_.after_total.points, 0)));
    PairAndMeasure();
    // The deviations are summed up, and their memory given back, before the
    // crossings take theirs.
    for (const auto& [code, deviation] : deviations_.ByCode()) Code(code).deviation = deviation;
    report_.all.deviation = deviations_.All();
    FindCrossings();
    for (const auto& [code, quality] : codes_) report_.codes.push_back(quality);
    if (matching_)
      report_.matching = LineMatching{std::move(pairings_), std::move(kept_), std::move(unthinned_)};
    return std::move(report_);
  }

 private:
  void Tallies() {
    const Summary<T> was = Summarise(before_);
    const Summary<T> is = Summarise(after_);
    report_.before_total = {was.lines, was.points};
    report_.after_total = {is.lines, is.points};
    report_.before_box = was.box.template As<double>();
    report_.after_box = is.box.template As<double>();
    for (const auto& [code, tally] : was.by_code) Code(code).before = tally;
    for (const auto& [code, tally] : is.by_code) Code(code).after = tally;
    report_.all.before = report_.before_total;
    report_.all.after = report_.after_total;
  }

  CodeQuality& Code(float code) {
    CodeQuality& quality = codes_[code];
    quality.code = code;
    quality.kind = core::KindOfCode(code);
    return quality;
  }

  // The lines of BEFORE that a filter run writes (it skips those whose point
  // numbers are not above 0), by code, in order.
  std::map<float, std::vector<std::int64_t>, CodeOrder> WrittenLines() {
    std::map<float, std::vector<std::int64_t>, CodeOrder> lines;
    for (std::int64_t i = 1; i <= before_.LinesToVisit(); ++i) {
      const core::LineIndexRecord record = before_.ReadRecord(i);
      const core::LineState state = core::ClassifyPointRange(record);
      if (state != core::LineState::kNonPositive && state != core::LineState::kRecordZero) {
        lines[record.LineCode].push_back(i);
      }
    }
    return lines;
  }

  // One pass over AFTER: each line matched with its line of BEFORE (a run
  // over chosen codes writes the lines of a code in their order; a code
  // chosen twice, twice), its kept points found, its dropped points measured.
  void PairAndMeasure() {
    const std::map<float, std::vector<std::int64_t>, CodeOrder> written = WrittenLines();
    std::map<float, std::size_t, CodeOrder> seen;
    Line<T> was, is;
    const std::int64_t lines = after_.LinesToVisit();
    pairings_.resize(static_cast<std::size_t>(lines) + 1);
    unthinned_.resize(static_cast<std::size_t>(lines) + 1);
    for (std::int64_t j = 1; j <= lines; ++j) {
      after_.ReadLine(j, is);
      for (std::int32_t k = 0; k < is.count; k += static_cast<std::int32_t>(kBandSampleStep)) {
        band_sample_.push_back(static_cast<double>(core::StoredToXY<T>(is.first[k], is.second[k]).x));
      }
      segments_ += is.count;
      const float code = is.record.LineCode;
      if (core::KindOfCode(code) == core::LineKind::kPieces) {
        CountRings(is, Code(code));
        CountRings(is, report_.all);
      }
      const std::size_t ordinal = seen[code]++;
      const auto candidates = written.find(code);
      if (candidates == written.end()) {
        report_.unmatched.Add(j);
        continue;
      }
      const std::vector<std::int64_t>& of_code = candidates->second;
      const std::int64_t before_line = of_code[ordinal % of_code.size()];
      before_.ReadLine(before_line, was);
      std::int32_t unmatched = 0;
      const std::optional<std::vector<std::int32_t>> kept = KeptPoints(was, is, unmatched);
      if (!kept) {
        if (report_.not_among.size() < LineFinding::kExamples)
          report_.not_among.push_back(WhyNotAmong(was, is, unmatched));
        report_.not_subsequence.Add(j);
        ++Code(code).not_subsequence;
        continue;
      }
      if (WrittenAsRead(was, is)) {
        unthinned_[static_cast<std::size_t>(j)] = true;
        report_.unthinned.Add(j);
        ++Code(code).unthinned;
        ++report_.all.unthinned;
      }
      pairings_[static_cast<std::size_t>(j)] = {before_line, kept_.size()};
      kept_.insert(kept_.end(), kept->begin(), kept->end());
      Measure(was, is, *kept, code);
    }
    for (const auto& [code, count] : seen) {
      const auto candidates = written.find(code);
      if (candidates != written.end() && count % candidates->second.size() != 0)
        report_.uneven_codes.push_back(code);
    }
  }

  // The distance of point i of before from the chord between kept points a
  // and b of after (the same point beyond the ends of the kept line).
  double DistanceToChord(const Line<T>& before, std::int32_t i, const Line<T>& after, std::int32_t a,
                         std::int32_t b) const {
    if constexpr (core::kStoresLatitudeFirst<T>) {
      return geodesic_.ToGeodesic(before.first[i], before.second[i], after.first[a], after.second[a],
                                  after.first[b], after.second[b]);
    } else {
      return DistanceToSegment(before.first[i], before.second[i], after.first[a], after.second[a],
                               after.first[b], after.second[b]);
    }
  }

  void Measure(const Line<T>& before, const Line<T>& after, const std::vector<std::int32_t>& kept,
               float code) {
    if (kept.empty()) return;  // no kept line to measure from
    // Each dropped point of before with the kept points of after around it
    // (the same one beyond the ends of the kept line).
    dropped_.clear();
    const std::int32_t last = static_cast<std::int32_t>(kept.size()) - 1;
    for (std::int32_t i = 0; i < kept.front(); ++i) dropped_.push_back({i, 0, 0});
    for (std::int32_t k = 0; k < last; ++k) {
      for (std::int32_t i = kept[k] + 1; i < kept[k + 1]; ++i) dropped_.push_back({i, k, k + 1});
    }
    for (std::int32_t i = kept.back() + 1; i < before.count; ++i) dropped_.push_back({i, last, last});

    distances_.resize(dropped_.size());
    const auto measure = [&](std::size_t from, std::size_t to) {
      for (std::size_t n = from; n < to; ++n) {
        const DroppedPoint& p = dropped_[n];
        distances_[n] = DistanceToChord(before, p.index, after, p.kept_before, p.kept_after);
      }
    };
    if constexpr (core::kStoresLatitudeFirst<T>) {
      // A geodesic distance takes microseconds: the points are shared out
      // over the cores, each distance its own, so the result is the same.
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, dropped_.size(), kPointsPerTask),
          [&](const tbb::blocked_range<std::size_t>& range) { measure(range.begin(), range.end()); });
    } else {
      measure(0, dropped_.size());
    }

    for (std::size_t n = 0; n < dropped_.size(); ++n) {
      const std::int32_t i = dropped_[n].index;
      const core::XYPair<T> xy = core::StoredToXY<T>(before.first[i], before.second[i]);
      const PointPlace place{before.number, after.number, i + 1, static_cast<double>(xy.x),
                             static_cast<double>(xy.y)};
      deviations_.Add(code, distances_[n], place);
      if (tolerance_ && distances_[n] > *tolerance_) {
        ++Code(code).beyond_tolerance;
        ++report_.all.beyond_tolerance;
      }
    }
  }

  // The segments of points from ... to of a line as x, y, but those of zero
  // length, that keep takes.
  template <typename Keep>
  static void AddSegments(const Line<T>& line, std::int32_t from, std::int32_t to, Keep&& keep,
                          std::vector<Segment>& segments) {
    const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
    for (std::int32_t k = from; k < to; ++k) {
      const Segment segment{static_cast<double>(x[k]),
                            static_cast<double>(y[k]),
                            static_cast<double>(x[k + 1]),
                            static_cast<double>(y[k + 1]),
                            line.number,
                            k};
      if ((segment.x0 != segment.x1 || segment.y0 != segment.y1) && keep(segment))
        segments.push_back(segment);
    }
  }

  // The segments of a line: those of each piece of a piece-code line (no
  // segment joins one ring to the next).
  template <typename Keep>
  static void AddSegments(const Line<T>& line, Keep&& keep, std::vector<Segment>& segments) {
    const auto [x, y] = core::StoredToXY<T, const T*>(line.first.data(), line.second.data());
    const bool pieces = core::KindOfCode(line.record.LineCode) == core::LineKind::kPieces;
    for (std::int32_t start = 0; start < line.count;) {
      const std::int32_t end = pieces ? core::PieceEnd(x, y, start, line.count) : line.count - 1;
      AddSegments(line, start, end, keep, segments);
      start = end + 1;
    }
  }

  // Crossings of AFTER, band by band across x; each is told by the band its
  // point lies in. Then those whose lines crossed already in BEFORE, where
  // the segments stand for, are set aside.
  void FindCrossings() {
    const std::size_t bands =
        std::max<std::size_t>(1, (segments_ + segments_per_band_ - 1) / segments_per_band_);
    std::sort(band_sample_.begin(), band_sample_.end());
    std::vector<double> edges = {-std::numeric_limits<double>::infinity()};
    for (std::size_t k = 1; k < bands && !band_sample_.empty(); ++k) {
      edges.push_back(band_sample_[k * band_sample_.size() / bands]);
    }
    edges.push_back(std::numeric_limits<double>::infinity());
    std::vector<double>().swap(band_sample_);

    std::vector<CandidateCrossing> candidates;
    Line<T> line;
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
      const double low = edges[band];
      const double high = edges[band + 1];
      if (!(low < high)) continue;
      std::vector<Segment> segments;
      const auto in_band = [&](const Segment& s) {
        return std::max(s.x0, s.x1) >= low && std::min(s.x0, s.x1) <= high;
      };
      for (std::int64_t j = 1; j <= after_.LinesToVisit(); ++j) {
        after_.ReadLine(j, line);
        AddSegments(line, in_band, segments);
      }
      crossings_.EachPair(segments, [&](const Segment& a, const Segment& b, MeetingPoint at) {
        if (at.x >= low && at.x < high) candidates.push_back({a, b, at});
      });
    }
    KeepNewCrossings(candidates);
  }

  // The segments of BEFORE that a segment of AFTER stands for: the stretch
  // of its line between the two kept points; the segment itself when its
  // line has no line of BEFORE it was found in.
  std::vector<Segment> Stretch(const Segment& segment) {
    const LinePairing& pairing = pairings_[static_cast<std::size_t>(segment.line)];
    if (pairing.before_line == 0) return {segment};
    Line<T>& line = BeforeLine(pairing.before_line);
    const std::int32_t from = kept_[pairing.offset + static_cast<std::size_t>(segment.point)];
    const std::int32_t to = kept_[pairing.offset + static_cast<std::size_t>(segment.point) + 1];
    std::vector<Segment> stretch;
    AddSegments(
        line, from, to, [](const Segment&) { return true; }, stretch);
    return stretch;
  }

  // Lines of BEFORE as the crossings ask for them; they come sorted, so two
  // held at a time serve.
  Line<T>& BeforeLine(std::int64_t number) {
    for (std::size_t k = 0; k < held_.size(); ++k) {
      if (held_[k].number == number) {
        last_held_ = k;
        return held_[k];
      }
    }
    last_held_ = 1 - last_held_;
    before_.ReadLine(number, held_[last_held_]);
    return held_[last_held_];
  }

  void KeepNewCrossings(std::vector<CandidateCrossing>& candidates) {
    const auto before_line = [&](const Segment& s) {
      return pairings_[static_cast<std::size_t>(s.line)].before_line;
    };
    std::sort(candidates.begin(), candidates.end(),
              [&](const CandidateCrossing& p, const CandidateCrossing& q) {
                return std::pair(before_line(p.a), before_line(p.b)) <
                       std::pair(before_line(q.a), before_line(q.b));
              });
    std::vector<Crossing> found;
    for (const CandidateCrossing& candidate : candidates) {
      if (crossings_.AnyMeet(Stretch(candidate.a), Stretch(candidate.b))) continue;
      const auto [a, b] = std::minmax(candidate.a.line, candidate.b.line);
      found.push_back({a, b, 0, 0, candidate.at.x, candidate.at.y});
    }
    // A crossing on a kept point of one line is found from both its segments.
    const auto key = [](const Crossing& c) { return std::tuple(c.line_a, c.line_b, c.x, c.y); };
    std::sort(found.begin(), found.end(),
              [&](const Crossing& p, const Crossing& q) { return key(p) < key(q); });
    const auto same = [&](const Crossing& p, const Crossing& q) { return key(p) == key(q); };
    found.erase(std::unique(found.begin(), found.end(), same), found.end());
    for (Crossing& crossing : found) {
      crossing.code_a = after_.ReadRecord(crossing.line_a).LineCode;
      crossing.code_b = after_.ReadRecord(crossing.line_b).LineCode;
      const bool within = crossing.line_a == crossing.line_b;
      for (const float code : {crossing.code_a, crossing.code_b}) {
        CodeQuality& quality = Code(code);
        ++quality.crossings;
        if (within) ++quality.crossings_within;
        if (within || CodeOrder::Same(crossing.code_a, crossing.code_b)) break;  // once for one code
      }
      ++report_.all.crossings;
      if (within) ++report_.all.crossings_within;
      if (report_.crossings_listed.size() < crossings_listed_) {
        report_.crossings_listed.push_back(crossing);
      }
    }
    report_.crossings = report_.all.crossings;
  }

  InputBase<T>& before_;
  InputBase<T>& after_;
  std::size_t segments_per_band_;
  std::size_t crossings_listed_;
  std::optional<double> tolerance_;
  bool matching_;
  GeodesicDistance geodesic_;
  SegmentCrossings crossings_;
  QualityReport report_;
  std::map<float, CodeQuality, CodeOrder> codes_;
  Deviations deviations_;
  std::vector<LinePairing> pairings_;  // by line of AFTER
  std::vector<std::int32_t> kept_;
  std::vector<bool> unthinned_;        // by line of AFTER
  std::vector<DroppedPoint> dropped_;  // of the line being measured
  std::vector<double> distances_;
  std::vector<double> band_sample_;
  std::size_t segments_ = 0;
  std::array<Line<T>, 2> held_;
  std::size_t last_held_ = 0;  // the one asked for last
};

}  // namespace

template <typename T>
bool WrittenAsRead(const Line<T>& before, const Line<T>& after) {
  if constexpr (!core::kStoresLatitudeFirst<T>) {
    return false;
  } else {
    if (core::KindOfCode(after.record.LineCode) == core::LineKind::kCopied) return false;
    if (after.count == 0 || after.count != before.count) return false;
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    for (std::int32_t k = 0; k < after.count; ++k) {
      if (bits(after.first[k]) != bits(before.first[k]) || bits(after.second[k]) != bits(before.second[k]))
        return false;
    }
    return true;
  }
}

template <typename T>
QualityReport BuildQualityReport(InputBase<T>& before, InputBase<T>& after, const ReportOptions& options) {
  return ReportBuilder<T>(before, after, options).Build();
}

template bool WrittenAsRead<float>(const Line<float>&, const Line<float>&);
template bool WrittenAsRead<double>(const Line<double>&, const Line<double>&);

template QualityReport BuildQualityReport<float>(InputBase<float>&, InputBase<float>&, const ReportOptions&);
template QualityReport BuildQualityReport<double>(InputBase<double>&, InputBase<double>&,
                                                  const ReportOptions&);

}  // namespace linebase
