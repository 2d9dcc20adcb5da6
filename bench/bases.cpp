/*
 * Generates reproducible fractal lines, writes them both as sheet coordinates and as geographic
 * positions, and finds the thinning tolerance for a wanted share of points. FractalShapes owns the
 * random stream and appends points; LineSource and RealShapedSource choose lengths, codes and
 * shapes, and hand out one line per Next call until it returns false. WriteLinesOf and CalibrateIn
 * pull those lines. Each choice advances the same stream, so adding, dropping or reordering a draw
 * changes the lines that follow for the same start value.
 */
#include "bench/bases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "core/line_data_base.h"
#include "core/line_kind.h"
#include "core/thinning.h"
#include "platform/failure.h"
#include "platform/memory_console.h"
#include "platform/posix_files.h"
#include "projlib/projection.h"

namespace bench {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kOpenCodes[] = {5, 12, 21, 37, 60};
constexpr float kPieceCodes[] = {401, 450, 470};
constexpr float kCopiedCodes[] = {120, 250, 700};
// Sheet units between neighbouring points along the chord of a line, about a
// third of the spacing along the ragged line itself.
constexpr double kChordPerPoint = 0.01;
// Points of a leg between two coarse corners of a coast.
constexpr std::int32_t kCoastLegPoints = 4096;

template <std::size_t N>
float Pick(const float (&codes)[N], double u) {
  return codes[static_cast<std::size_t>(u * N) % N];
}

}  // namespace

// Steps a 64-bit linear congruential generator, wrapping modulo 2^64 by unsigned arithmetic, and
// keeps the top 53 bits. Divided by 2^53 they fit a double exactly, so the largest result is still
// below 1.
double FractalShapes::Uniform() {
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state_ >> 11) / 9007199254740992.0;
}

std::int32_t FractalShapes::LogUniform(std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(std::exp(std::log(low) + Uniform() * (std::log(high) - std::log(low))));
}

// Midpoint displacement on any number of segments: the point that splits the
// segment count is moved sideways by a random share of its chord.
void FractalShapes::Ragged(double xa, double ya, double xb, double yb, std::int32_t segments,
                           double roughness, PlaneLine& line) {
  if (segments <= 1) {
    line.x.push_back(xb);
    line.y.push_back(yb);
    return;
  }
  // An odd count splits unevenly: 5 segments become 2 and 3, and t = 0.4 puts the split point two
  // fifths along the chord.
  const std::int32_t half = segments / 2;
  const double t = static_cast<double>(half) / segments;
  const double shift = roughness * (2.0 * Uniform() - 1.0);
  // The offset is the chord turned by a quarter circle, so it scales with the chord's length; at
  // roughness 0.25 it is at most a quarter of it.
  const double xm = xa + t * (xb - xa) - shift * (yb - ya);
  const double ym = ya + t * (yb - ya) + shift * (xb - xa);
  // The first half must go first: its last call appends the split point, and the second half goes
  // on from there, so the points land in order along the line.
  Ragged(xa, ya, xm, ym, half, roughness, line);
  Ragged(xm, ym, xb, yb, segments - half, roughness, line);
}

void FractalShapes::OpenLine(std::int32_t points, PlaneLine& line) {
  // 1000 points span 10 units; from 30000 points on the cap of 300 holds. With the centre between
  // 300 and 700 and half a chord of at most 150, both ends lie between 150 and 850.
  const double chord = std::min(points * kChordPerPoint, 300.0);
  const double cx = 300.0 + 400.0 * Uniform();
  const double cy = 300.0 + 400.0 * Uniform();
  const double angle = kTwoPi * Uniform();
  const double dx = 0.5 * chord * std::cos(angle);
  const double dy = 0.5 * chord * std::sin(angle);
  line.x.push_back(cx - dx);
  line.y.push_back(cy - dy);
  if (points > 1) Ragged(cx - dx, cy - dy, cx + dx, cy + dy, points - 1, 0.25, line);
}

void FractalShapes::OpenLineFrom(double x, double y, std::int32_t points, PlaneLine& line) {
  const double chord = std::min(points * kChordPerPoint, 300.0);
  const double angle = kTwoPi * Uniform();
  line.x.push_back(x);
  line.y.push_back(y);
  if (points > 1)
    Ragged(x, y, x + chord * std::cos(angle), y + chord * std::sin(angle), points - 1, 0.25, line);
}

void FractalShapes::Ring(std::int32_t points, PlaneLine& line) {
  const double radius = points * kChordPerPoint / kTwoPi * 1.5;
  const double cx = 100.0 + 800.0 * Uniform();
  const double cy = 100.0 + 800.0 * Uniform();
  RingAt(cx, cy, radius, points, line);
}

// Four ragged sides between corners on the circle.
void FractalShapes::RingAt(double cx, double cy, double radius, std::int32_t points, PlaneLine& line) {
  const double turn = kTwoPi * Uniform();
  double corner_x[5], corner_y[5];
  for (int i = 0; i < 4; ++i) {
    corner_x[i] = cx + radius * std::cos(turn + i * kTwoPi / 4);
    corner_y[i] = cy + radius * std::sin(turn + i * kTwoPi / 4);
  }
  // Copied, not computed from the angle plus a full turn, whose rounding could differ: the ring
  // has to end on exactly its first point.
  corner_x[4] = corner_x[0];
  corner_y[4] = corner_y[0];
  line.x.push_back(corner_x[0]);
  line.y.push_back(corner_y[0]);
  const std::int32_t segments = points - 1;
  for (int side = 0; side < 4; ++side) {
    // The remainder goes to the first sides: 10 points make 9 segments, shared 3, 2, 2, 2, and the
    // starting corner makes 10 points again. Under 5 points a side would get zero segments, for
    // which Ragged still appends a point.
    const std::int32_t share = segments / 4 + (side < segments % 4 ? 1 : 0);
    Ragged(corner_x[side], corner_y[side], corner_x[side + 1], corner_y[side + 1], share, 0.25, line);
  }
}

void FractalShapes::Coast(double cx, double cy, double radius, std::int32_t points, bool closed,
                          PlaneLine& line) {
  // 1200000 points give 292 corners, which keeps each leg near 4096 points; short coasts have 8.
  const std::int32_t corners = std::max<std::int32_t>(8, (points - 1) / kCoastLegPoints);
  PlaneLine coarse;
  RingAt(cx, cy, radius, corners + 1, coarse);
  // The coarse ring holds corners + 1 points, the last equal to the first, so corners - 1 legs
  // stop one corner short and leave the gap of an open coast.
  const std::int32_t legs = closed ? corners : corners - 1;
  const std::int32_t segments = points - 1;
  line.x.push_back(coarse.x[0]);
  line.y.push_back(coarse.y[0]);
  for (std::int32_t leg = 0; leg < legs; ++leg) {
    const std::int32_t share = segments / legs + (leg < segments % legs ? 1 : 0);
    const auto next = static_cast<std::size_t>(leg + 1);
    Ragged(coarse.x[next - 1], coarse.y[next - 1], coarse.x[next], coarse.y[next], share, 0.25, line);
  }
}

bool LineSource::Next(PlaneLine& line) {
  if (left_ <= 0) return false;
  line.x.clear();
  line.y.clear();
  const double kind = shapes_.Uniform();
  const double code_choice = shapes_.Uniform();
  if (kind < 0.70) {
    line.code = Pick(kOpenCodes, code_choice);
    std::int32_t points = shapes_.LogUniform(300, 30000);
    // Clipping the last line makes the base end on exactly the number of points asked for; that
    // line may be as short as one point.
    if (points > left_) points = static_cast<std::int32_t>(left_);
    shapes_.OpenLine(points, line);
  } else if (kind < 0.85) {
    const int rings = 1 + static_cast<int>(shapes_.Uniform() * 5);
    std::int32_t sizes[5];
    std::int64_t total = 0;
    for (int i = 0; i < rings; ++i) total += sizes[i] = shapes_.LogUniform(100, 4000);
    // Rings are not clipped. When they do not fit, one open line takes all that is left and ends
    // the base; five sizes sum to at most 20000, so the cast cannot overflow.
    if (total > left_) {
      line.code = Pick(kOpenCodes, code_choice);
      shapes_.OpenLine(static_cast<std::int32_t>(left_), line);
    } else {
      line.code = Pick(kPieceCodes, code_choice);
      for (int i = 0; i < rings; ++i) shapes_.Ring(sizes[i], line);
    }
  } else {
    line.code = Pick(kCopiedCodes, code_choice);
    std::int32_t points = shapes_.LogUniform(50, 2000);
    if (points > left_) points = static_cast<std::int32_t>(left_);
    shapes_.OpenLine(points, line);
  }
  left_ -= static_cast<std::int64_t>(line.x.size());
  return true;
}

RealShape RealShape::Scaled(int divisor) const {
  RealShape scaled = *this;
  scaled.lines = lines / divisor;
  scaled.longest = longest / divisor;
  scaled.piece_line = piece_line / divisor;
  for (std::int32_t& points : scaled.large) points /= divisor;
  // 1000 is the lower bound of the tail in OrdinaryLength, whose range would otherwise run
  // backwards. Scaled by 400, 60000 becomes 150 and is raised to 1000, and the tail then yields
  // just that length.
  scaled.longest_ordinary = std::max(1000, longest_ordinary / divisor);
  return scaled;
}

RealShapedSource::RealShapedSource(const RealShape& shape, std::uint64_t generator_start)
    : shape_(shape), shapes_(generator_start) {
  // The long lines at fixed shares of the base, none first or last: the
  // lines around each are read, thinned and written with it.
  constexpr double kLongestAt = 0.31, kPieceLineAt = 0.62;
  constexpr double kLargeAt[] = {0.08, 0.19, 0.45, 0.77, 0.90, 0.55, 0.70, 0.95};
  const auto plan = [&](double share, Planned what, std::int32_t points) {
    // Line numbers count from 1: with 41385 lines the share 0.31 gives 12830. Next takes the first
    // match, so a base needs enough lines for the shares to fall on different numbers.
    planned_at_.push_back(1 + static_cast<std::int64_t>(share * static_cast<double>(shape_.lines - 1)));
    planned_.push_back(what);
    planned_points_.push_back(points);
  };
  plan(kLongestAt, Planned::kLongest, shape_.longest);
  plan(kPieceLineAt, Planned::kPieceLine, shape_.piece_line);
  for (std::size_t i = 0; i < shape_.large.size() && i < std::size(kLargeAt); ++i) {
    plan(kLargeAt[i], Planned::kLarge, shape_.large[i]);
  }
}

// The length of an ordinary line, by its share u of the lines: below the
// median, 2 to 99 points evenly in their logarithm; up to 98 %, 100 to 999
// and then up to longest_ordinary, with densities falling as a power of the
// length, as the sizes of islands and bays do.
std::int32_t RealShapedSource::OrdinaryLength() {
  const double u = shapes_.Uniform();
  const auto power_law = [](double v, double low, double high, double exponent) {
    // Inverts the distribution of a power law cut off at high; low_share is the part of the uncut
    // law beyond high. v = 0 gives low, and v near 1 approaches high. From 100 to 1000 with
    // exponent 1, v = 0.5 gives 100 / 0.55, cut to 181 points.
    const double low_share = std::exp(-exponent * std::log(high / low));
    return low * std::exp(-std::log(1.0 - v * (1.0 - low_share)) / exponent);
  };
  double points = 0;
  if (u < 0.5) {
    points = std::exp(std::log(2.0) + u / 0.5 * (std::log(100.0) - std::log(2.0)));
  } else if (u < 0.98) {
    points = power_law((u - 0.5) / 0.48, 100.0, 1000.0, 1.0);
  } else {
    points = power_law((u - 0.98) / 0.02, 1000.0, shape_.longest_ordinary, 1.4);
  }
  return static_cast<std::int32_t>(points);
}

// Rings of very different sizes, the larger ones rarer, up to the points of
// the line.
void RealShapedSource::PieceLine(std::int32_t points, PlaneLine& line) {
  constexpr std::int32_t kSmallestRing = 5;
  std::int32_t left = points;
  while (left > 0) {
    const double v = shapes_.Uniform();
    const double low_share = std::exp(-0.6 * std::log(shape_.longest_ordinary / double{kSmallestRing}));
    // The law of OrdinaryLength with exponent 0.6, from 5 points up to longest_ordinary: at 60000,
    // v = 0.5 gives 15, so about half the rings are no larger.
    std::int32_t size =
        static_cast<std::int32_t>(kSmallestRing * std::exp(-std::log(1.0 - v * (1.0 - low_share)) / 0.6));
    size = std::min(size, left);
    // A rest too small for a ring joins this one: with 12 left and a size of 9, the 3 over cannot
    // make a ring, so all 12 go in. The points passed in must be at least 5 for the same reason.
    if (left - size < kSmallestRing) size = left;
    shapes_.Ring(size, line);
    left -= size;
  }
}

void RealShapedSource::Ordinary(PlaneLine& line) {
  const double kind = shapes_.Uniform();
  const double code_choice = shapes_.Uniform();
  const double join = shapes_.Uniform();
  const std::int32_t points = OrdinaryLength();
  // Lines of fewer than 5 points cannot be rings, so here and for pieces they fall through to the
  // open lines.
  const bool closed = kind < 0.08 && points >= 5;  // an island of a whole-line code
  const bool pieces = kind >= 0.82 && kind < 0.92 && points >= 5;
  const bool copied = kind >= 0.92;
  if (pieces) {
    line.code = Pick(kPieceCodes, code_choice);
    // One to five rings, each of at least five points.
    const std::int32_t rings =
        std::min<std::int32_t>(1 + static_cast<std::int32_t>(shapes_.Uniform() * 5), points / 5);
    // 17 points with five rings drawn are held to three rings, of 6, 6 and 5 points.
    for (std::int32_t i = 0; i < rings; ++i)
      shapes_.Ring(points / rings + (i < points % rings ? 1 : 0), line);
    open_end_ = false;
    return;
  }
  line.code = copied ? Pick(kCopiedCodes, code_choice) : Pick(kOpenCodes, code_choice);
  if (closed) {
    shapes_.Ring(points, line);
    open_end_ = false;
    return;
  }
  // A third of the open lines go on from the end of an open line before them.
  if (open_end_ && join < 0.35) {
    shapes_.OpenLineFrom(end_x_, end_y_, points, line);
    ++shared_nodes_;
  } else {
    shapes_.OpenLine(points, line);
  }
  open_end_ = true;
  // Kept as doubles, unrounded, so that a joined line starts on identical coordinates. Lines of
  // copied codes are open too and may be continued.
  end_x_ = line.x.back();
  end_y_ = line.y.back();
}

bool RealShapedSource::Next(PlaneLine& line) {
  if (number_ >= shape_.lines) return false;
  ++number_;
  line.x.clear();
  line.y.clear();
  const auto planned = std::find(planned_at_.begin(), planned_at_.end(), number_);
  if (planned == planned_at_.end()) {
    Ordinary(line);
    return true;
  }
  const auto which = static_cast<std::size_t>(planned - planned_at_.begin());
  const std::int32_t points = planned_points_[which];
  const double code_choice = shapes_.Uniform();
  // No line goes on from a planned one, not even from the open coast.
  open_end_ = false;
  switch (planned_[which]) {
    case Planned::kLongest:
      // The mainland, round the middle of the sheet, open where it leaves it.
      line.code = Pick(kOpenCodes, code_choice);
      shapes_.Coast(0.5 * kSheetSize, 0.5 * kSheetSize, 0.38 * kSheetSize, points, false, line);
      break;
    case Planned::kPieceLine:
      line.code = Pick(kPieceCodes, code_choice);
      PieceLine(points, line);
      break;
    case Planned::kLarge: {
      // Large islands and stretches of coast, every other one closed.
      line.code = Pick(kOpenCodes, code_choice);
      const double cx = 250.0 + 500.0 * shapes_.Uniform();
      const double cy = 250.0 + 500.0 * shapes_.Uniform();
      const double radius = 60.0 + 90.0 * shapes_.Uniform();
      // The large lines start at index 2 of the plan, so the first, third and fifth are closed,
      // the second and fourth open.
      shapes_.Coast(cx, cy, radius, points, which % 2 == 0, line);
      break;
    }
    case Planned::kOrdinary:
      break;
  }
  return true;
}

namespace {

// Writes the lines of source into a drawing base and a map base (the same
// lines as positions), and the parameter file.
template <typename Source>
BaseStats WriteLinesOf(Source& source, const std::string& drawing_name, const std::string& map_name,
                       const std::string& parameter_file) {
  platform::PosixFileSystem files;
  platform::MemoryConsole console;
  for (const std::string& name : {drawing_name, map_name}) {
    std::remove((name + ".NDX").c_str());
    std::remove((name + ".LSF").c_str());
  }
  core::DrawingDataBase drawing(files, drawing_name, core::DrawingDataBase::Use::kOutput);
  core::MapDataBase map(files, map_name, core::MapDataBase::Use::kOutput);
  core::LineWriter<float> drawing_writer(drawing);
  core::LineWriter<double> map_writer(map);

  projlib::ProjectionModule projection(console);
  projlib::ProjectionParameters parameters;
  // The same figures as in kParameterFile, where the meridian is written as 75 W. Change both
  // together, or the map positions would belong to another projection than the file describes.
  parameters[1] = 6378.2064;
  parameters[2] = 6356.5838;
  parameters[3] = -75.0;
  parameters[4] = 0.9996;
  int previous_code = 0;
  projlib::GeographicPoint geographic;
  projlib::PlanePoint plane;

  BaseStats stats;
  PlaneLine line;
  std::vector<float> fx, fy;
  std::vector<double> latitude, longitude;
  while (source.Next(line)) {
    const std::size_t n = line.x.size();
    fx.resize(n);
    fy.resize(n);
    latitude.resize(n);
    longitude.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      fx[k] = static_cast<float>(line.x[k]);
      fy[k] = static_cast<float>(line.y[k]);
      // Sheet units to plane kilometres, the unit of the axes above: x = 600 is 50 km east of the
      // central meridian, y = 100 is 4250 km north.
      plane[1] = (line.x[k] - 0.5 * kSheetSize) * kMetresPerUnit / 1000.0;
      plane[2] = kRegionSouthKm + line.y[k] * kMetresPerUnit / 1000.0;
      if (!projection.ProjectPoint(geographic, plane, previous_code, 1, projlib::kInverse, parameters)) {
        throw platform::RunFailure("map position failed: " + console.Output());
      }
      // Slot 1 holds the longitude and slot 2 the latitude, while the map writer below takes
      // latitude first.
      longitude[k] = geographic[1];
      latitude[k] = geographic[2];
    }
    core::LineIndexRecord record;
    record.LineCode = line.code;
    record.Auxiliary1 = static_cast<float>(stats.lines % 1000 + 1);
    record.Auxiliary2 = 3.0f;
    const auto count = static_cast<std::int32_t>(n);
    drawing_writer.WriteLine(fx.data(), fy.data(), count, record);
    map_writer.WriteLine(latitude.data(), longitude.data(), count, record);
    ++stats.lines;
    stats.points += count;
    if (core::KindOfCode(line.code) != core::LineKind::kCopied) stats.thinned_points += count;
    stats.longest_line = std::max<std::int64_t>(stats.longest_line, count);
    if (count < 100) ++stats.lines_under_100;
    if (count < 1000) ++stats.lines_under_1000;
  }

  core::BaseHeaders<float> drawing_headers;
  core::BaseHeaders<double> map_headers;
  const char label[] = "BENCH BASE 2026 ";
  for (std::size_t i = 0; i < drawing_headers.PointHeaderBlock.size(); ++i) {
    drawing_headers.PointHeaderBlock[i] = static_cast<std::uint8_t>(label[i]);
  }
  for (std::size_t i = 0; i < map_headers.PointHeaderBlock.size(); ++i) {
    map_headers.PointHeaderBlock[i] = static_cast<std::uint8_t>(label[i]);
  }
  drawing_headers.ControlPoints[2] = {static_cast<float>(kSheetSize), static_cast<float>(kSheetSize)};
  // Headers go out after the last line: the line and point counts they carry when read back are
  // not filled in here.
  drawing_writer.WriteHeaders(drawing_headers);
  map_writer.WriteHeaders(map_headers);
  drawing.Close();
  map.Close();

  std::FILE* file = std::fopen(parameter_file.c_str(), "w");
  if (file == nullptr || std::fputs(kParameterFile, file) < 0 || std::fclose(file) != 0) {
    throw platform::RunFailure("cannot write " + parameter_file);
  }
  return stats;
}

}  // namespace

BaseStats WriteBases(std::int64_t points, std::uint64_t generator_start, const std::string& drawing_name,
                     const std::string& map_name, const std::string& parameter_file) {
  LineSource source(points, generator_start);
  return WriteLinesOf(source, drawing_name, map_name, parameter_file);
}

BaseStats WriteRealShapedBases(const RealShape& shape, std::uint64_t generator_start,
                               const std::string& drawing_name, const std::string& map_name,
                               const std::string& parameter_file) {
  RealShapedSource source(shape, generator_start);
  BaseStats stats = WriteLinesOf(source, drawing_name, map_name, parameter_file);
  stats.shared_nodes = source.SharedNodes();
  return stats;
}

namespace {

template <typename T>
double CalibrateIn(double keep, double scale, double x_offset, double y_offset) {
  std::vector<core::LineBuffer<T>> lines;
  std::vector<core::LineKind> kinds;
  std::int64_t thinned = 0;
  LineSource source(300000, 97);
  PlaneLine line;
  while (source.Next(line)) {
    const core::LineKind kind = core::KindOfCode(line.code);
    if (kind == core::LineKind::kCopied) continue;
    core::LineBuffer<T> buffer;
    buffer.count = static_cast<std::int32_t>(line.x.size());
    for (std::size_t k = 0; k < line.x.size(); ++k) {
      buffer.first.push_back(static_cast<T>(x_offset + line.x[k] * scale));
      buffer.second.push_back(static_cast<T>(y_offset + line.y[k] * scale));
    }
    thinned += buffer.count;
    lines.push_back(std::move(buffer));
    kinds.push_back(kind);
  }
  platform::MemoryConsole console;
  core::ThinningWorkspace work(console);
  const auto kept_share = [&](T tolerance) {
    std::int64_t kept = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Thinning works in place, so each trial needs a fresh copy of the line.
      core::LineBuffer<T> copy = lines[i];
      core::ThinByKind(kinds[i], copy, tolerance * tolerance, work);
      kept += copy.count;
    }
    return static_cast<double>(kept) / static_cast<double>(thinned);
  };
  double low = 1e-4 * scale, high = 100.0 * scale;  // keeps more than `keep` at low, less at high
  for (int step = 0; step < 40; ++step) {
    // The bounds are a factor of a million apart, so the search halves them in the logarithm: the
    // first trial is 0.1 times scale, 50 metres for the map. After 40 steps they agree far beyond
    // the three digits kept. No share exceeds a keep of 1 or more, so the search then sinks to the
    // lower bound.
    const double middle = std::sqrt(low * high);
    (kept_share(static_cast<T>(middle)) > keep ? low : high) = middle;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", std::sqrt(low * high));
  return std::strtod(text, nullptr);
}

}  // namespace

double CalibrateTolerance(double keep, bool map) {
  if (!map) return CalibrateIn<float>(keep, 1.0, 0.0, 0.0);
  // Plane metres, matching the kilometres in WriteLinesOf: x = 600 becomes -250000 + 300000 =
  // 50000.
  return CalibrateIn<double>(keep, kMetresPerUnit, -0.5 * kSheetSize * kMetresPerUnit,
                             kRegionSouthKm * 1000.0);
}

}  // namespace bench
