#include "bench/bases.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

template <std::size_t N>
float Pick(const float (&codes)[N], double u) {
  return codes[static_cast<std::size_t>(u * N) % N];
}

}  // namespace

double LineSource::Uniform() {
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state_ >> 11) / 9007199254740992.0;
}

std::int32_t LineSource::LogUniform(std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(std::exp(std::log(low) + Uniform() * (std::log(high) - std::log(low))));
}

// Midpoint displacement on any number of segments: the point that splits the
// segment count is moved sideways by a random share of its chord. Appends the
// points after a, up to and including b.
void LineSource::Ragged(double xa, double ya, double xb, double yb, std::int32_t segments, double roughness,
                        PlaneLine& line) {
  if (segments <= 1) {
    line.x.push_back(xb);
    line.y.push_back(yb);
    return;
  }
  const std::int32_t half = segments / 2;
  const double t = static_cast<double>(half) / segments;
  const double shift = roughness * (2.0 * Uniform() - 1.0);
  const double xm = xa + t * (xb - xa) - shift * (yb - ya);
  const double ym = ya + t * (yb - ya) + shift * (xb - xa);
  Ragged(xa, ya, xm, ym, half, roughness, line);
  Ragged(xm, ym, xb, yb, segments - half, roughness, line);
}

void LineSource::OpenLine(std::int32_t points, PlaneLine& line) {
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

// An island: four ragged sides between corners on a circle, closing exactly on
// its first point.
void LineSource::Ring(std::int32_t points, PlaneLine& line) {
  const double radius = points * kChordPerPoint / kTwoPi * 1.5;
  const double cx = 100.0 + 800.0 * Uniform();
  const double cy = 100.0 + 800.0 * Uniform();
  const double turn = kTwoPi * Uniform();
  double corner_x[5], corner_y[5];
  for (int i = 0; i < 4; ++i) {
    corner_x[i] = cx + radius * std::cos(turn + i * kTwoPi / 4);
    corner_y[i] = cy + radius * std::sin(turn + i * kTwoPi / 4);
  }
  corner_x[4] = corner_x[0];
  corner_y[4] = corner_y[0];
  line.x.push_back(corner_x[0]);
  line.y.push_back(corner_y[0]);
  const std::int32_t segments = points - 1;
  for (int side = 0; side < 4; ++side) {
    const std::int32_t share = segments / 4 + (side < segments % 4 ? 1 : 0);
    Ragged(corner_x[side], corner_y[side], corner_x[side + 1], corner_y[side + 1], share, 0.25, line);
  }
}

bool LineSource::Next(PlaneLine& line) {
  if (left_ <= 0) return false;
  line.x.clear();
  line.y.clear();
  const double kind = Uniform();
  const double code_choice = Uniform();
  if (kind < 0.70) {
    line.code = Pick(kOpenCodes, code_choice);
    std::int32_t points = LogUniform(300, 30000);
    if (points > left_) points = static_cast<std::int32_t>(left_);
    OpenLine(points, line);
  } else if (kind < 0.85) {
    const int rings = 1 + static_cast<int>(Uniform() * 5);
    std::int32_t sizes[5];
    std::int64_t total = 0;
    for (int i = 0; i < rings; ++i) total += sizes[i] = LogUniform(100, 4000);
    if (total > left_) {
      line.code = Pick(kOpenCodes, code_choice);
      OpenLine(static_cast<std::int32_t>(left_), line);
    } else {
      line.code = Pick(kPieceCodes, code_choice);
      for (int i = 0; i < rings; ++i) Ring(sizes[i], line);
    }
  } else {
    line.code = Pick(kCopiedCodes, code_choice);
    std::int32_t points = LogUniform(50, 2000);
    if (points > left_) points = static_cast<std::int32_t>(left_);
    OpenLine(points, line);
  }
  left_ -= static_cast<std::int64_t>(line.x.size());
  return true;
}

BaseStats WriteBases(std::int64_t points, std::uint64_t generator_start, const std::string& drawing_name,
                     const std::string& map_name, const std::string& parameter_file) {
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
  parameters[1] = 6378.2064;
  parameters[2] = 6356.5838;
  parameters[3] = -75.0;
  parameters[4] = 0.9996;
  int previous_code = 0;
  projlib::GeographicPoint geographic;
  projlib::PlanePoint plane;

  BaseStats stats;
  LineSource source(points, generator_start);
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
      plane[1] = (line.x[k] - 0.5 * kSheetSize) * kMetresPerUnit / 1000.0;
      plane[2] = kRegionSouthKm + line.y[k] * kMetresPerUnit / 1000.0;
      if (!projection.ProjectPoint(geographic, plane, previous_code, 1, projlib::kInverse, parameters)) {
        throw platform::RunFailure("map position failed: " + console.Output());
      }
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
      core::LineBuffer<T> copy = lines[i];
      core::ThinByKind(kinds[i], copy, tolerance * tolerance, work);
      kept += copy.count;
    }
    return static_cast<double>(kept) / static_cast<double>(thinned);
  };
  double low = 1e-4 * scale, high = 100.0 * scale;  // keeps more than `keep` at low, less at high
  for (int step = 0; step < 40; ++step) {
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
  return CalibrateIn<double>(keep, kMetresPerUnit, -0.5 * kSheetSize * kMetresPerUnit,
                             kRegionSouthKm * 1000.0);
}

}  // namespace bench
