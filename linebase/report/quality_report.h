#pragma once

// What a filter run did to the lines, as data: compare writes it as a table
// or as JSON, and other views can show it. Lines of AFTER are matched with
// lines of BEFORE by code and by order within the code; the kept points of a
// line are to be among its points, in order. For each point the thinning
// dropped, its deviation: the distance to the chord between its kept
// neighbours (a map base: to the geodesic between them, on an ellipsoid).
// And the crossings of AFTER that BEFORE did not have.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/line_kind.h"
#include "linebase/bases/input_base.h"
#include "linebase/bases/summary.h"

namespace linebase {

// The figure on which the deviations of a map base are measured.
struct ReportEllipsoid {
  double semi_major_axis = 6378137.0;  // a, in the unit the deviations are told in
  double semi_minor_axis = 6356752.314245179;
  std::string source = "WGS 84";  // "WGS 84", "--ellipsoid" or the parameter file's name
};

// A point of BEFORE: its line (and the line of AFTER it was matched with),
// its number in the line (from 1) and its x, y (longitude, latitude).
struct PointPlace {
  std::int64_t before_line = 0;
  std::int64_t after_line = 0;
  std::int64_t point = 0;
  double x = 0;
  double y = 0;
};

// The deviations of the dropped points of a code, or of all.
struct Deviation {
  std::int64_t dropped = 0;  // points with a deviation
  double largest = 0;
  double median = 0;  // of an even count, the mean of the two middle values
  PointPlace largest_at;
};

// Two segments of AFTER that cross where the lines they stand for in BEFORE
// did not: lines of AFTER (the same line when it crosses itself), and where.
struct Crossing {
  std::int64_t line_a = 0;
  std::int64_t line_b = 0;
  float code_a = 0;
  float code_b = 0;
  double x = 0;
  double y = 0;
};

struct CodeQuality {
  float code = 0;
  core::LineKind kind = core::LineKind::kCopied;
  Tally before;
  Tally after;
  Deviation deviation;
  std::int64_t crossings = 0;         // new crossings a line of the code takes part in
  std::int64_t crossings_within = 0;  // of those, a line crossing itself
  std::int64_t not_subsequence = 0;   // lines whose kept points are not among their points
  std::int64_t unthinned = 0;         // lines of AFTER written as read (WrittenAsRead)
  // Dropped points whose deviation exceeds the tolerance of the run, when
  // ReportOptions::tolerance gives it: the thinning measures to the chord's
  // whole straight line, so a point past a chord's end can lie farther.
  std::int64_t beyond_tolerance = 0;
  // The pieces of AFTER's lines of a piece code that are closed (their last
  // point their first), and of those the rings left with fewer than four
  // points, which enclose no area.
  std::int64_t rings = 0;
  std::int64_t rings_without_area = 0;
};

// Why a line of AFTER is not among the points of its line of BEFORE: the
// first of its points that is none of the points after those matched before
// it, and the point of BEFORE's line nearest to it.
struct NotAmong {
  std::int64_t after_line = 0;
  std::int64_t before_line = 0;
  std::int64_t point = 0;  // in the line of AFTER, from 1
  double x = 0;            // where it lies (longitude, latitude)
  double y = 0;
  std::int64_t nearest = 0;  // in the line of BEFORE, from 1; 0 when that line has no point
  // How far from it: the larger of the differences of their coordinates
  // (degrees, longitudes taken modulo 360, in a map base).
  double apart = 0;
  // The nearest is the same point, but comes before a point matched
  // already: the points of AFTER are out of order.
  bool out_of_order = false;
};

// How a line of AFTER stands for its line of BEFORE: which, and where the
// indices in it of the line's kept points begin in LineMatching::kept.
struct LinePairing {
  std::int64_t before_line = 0;  // 0: none, or the kept points are not among its points
  std::size_t offset = 0;
};

// The matching of the lines, for views that show which points were kept.
struct LineMatching {
  std::vector<LinePairing> pairings;  // by line of AFTER, from 1 (0 unused)
  std::vector<std::int32_t> kept;     // indices (from 0) in the lines of BEFORE
  std::vector<bool> unthinned;        // by line of AFTER, from 1: written as read
};

struct QualityReport {
  Variant variant = Variant::kDrawing;
  std::string before_name;
  std::string after_name;
  Tally before_total;
  Tally after_total;
  PlotBox before_box;  // x, y: longitude, latitude in a map base
  PlotBox after_box;
  std::optional<ReportEllipsoid> ellipsoid;  // map bases
  std::vector<CodeQuality> codes;            // in code order
  CodeQuality all;
  std::int64_t crossings = 0;
  std::vector<Crossing> crossings_listed;  // the first, by line of AFTER
  LineFinding not_subsequence;             // lines of AFTER
  std::vector<NotAmong> not_among;         // why, for the first of them
  LineFinding unthinned;                   // lines of AFTER written as read (WrittenAsRead)
  LineFinding unmatched;                   // lines of AFTER whose code BEFORE has no line of
  std::optional<double> tolerance;         // ReportOptions::tolerance
  std::vector<float> uneven_codes;  // AFTER's lines of the code are no whole number of passes over BEFORE's
  std::optional<LineMatching> matching;  // with ReportOptions::matching
};

struct ReportOptions {
  ReportEllipsoid ellipsoid;
  // At most this many of AFTER's segments are held, with their tree, at a
  // time (some 90 bytes each); a larger base is searched in bands across x.
  std::size_t segments_per_band = 1'000'000;
  std::size_t crossings_listed = 10;  // the first crossings kept with their place
  bool matching = false;              // hand out the matching of the lines
  // The tolerance of the run, in the unit of the deviations, for the count
  // of the dropped points beyond it.
  std::optional<double> tolerance;
};

// A line of AFTER written as read, unthinned, as compare can tell it: a line
// of a whole-line or piece code of a map base whose points are all the
// points of its line of BEFORE, exactly, bit for bit. The kept points of a
// line the map filter thinned have gone through the projection and back and
// differ from those read in their last bits; one it wrote as read (the
// projection failed there, or does not hold there) has its points as read.
// A drawing base's lines are thinned as read: none is told apart.
template <typename T>
bool WrittenAsRead(const Line<T>& before, const Line<T>& after);

// The report of a run from before to after. The bases are read line by line;
// the crossings are searched in bands of AFTER's segments, so that memory
// holds no more than a band of them.
template <typename T>
QualityReport BuildQualityReport(InputBase<T>& before, InputBase<T>& after, const ReportOptions& options);

}  // namespace linebase
