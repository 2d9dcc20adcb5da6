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
  LineFinding unmatched;                   // lines of AFTER whose code BEFORE has no line of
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
};

// The report of a run from before to after. The bases are read line by line;
// the crossings are searched in bands of AFTER's segments, so that memory
// holds no more than a band of them.
template <typename T>
QualityReport BuildQualityReport(InputBase<T>& before, InputBase<T>& after, const ReportOptions& options);

}  // namespace linebase
