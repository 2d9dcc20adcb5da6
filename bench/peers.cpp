/*
 * Reads the lines of a base into memory and times GEOS and PROJ over them. ForEachLine opens the
 * base and hands each selected line to a callback; RunGeos turns the lines into GEOS geometries,
 * while RunProj flattens their points into two coordinate arrays. Both then repeat the library
 * call and push the seconds of each repetition into a PeerResult. Reading is finished before the
 * first clock starts, and the inputs stay unchanged from one repetition to the next.
 */
#include "bench/peers.h"

#include <geos_c.h>
#include <proj.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "core/line_data_base.h"
#include "core/line_kind.h"
#include "platform/failure.h"
#include "platform/posix_files.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Calls visit(kind, first, second, count) for every selected line of a base,
// as the filters read them.
template <typename T, typename Visit>
void ForEachLine(const std::string& base_name, Visit visit) {
  platform::PosixFileSystem files;
  core::LineDataBase<T> base(files, base_name, core::LineDataBase<T>::Use::kInput);
  const core::BaseHeaders<T> headers = base.ReadBaseHeaders();
  // One buffer serves all lines, so the pointers given to visit hold only until the next read; a
  // visitor must copy what it keeps.
  core::LineBuffer<T> line;
  const std::int64_t lines = base.LinesToVisit(headers.LineCount);
  for (std::int64_t i = 1; i <= lines; ++i) {
    const core::LineIndexRecord record = base.ReadLineIndex(static_cast<float>(i));
    if (core::ClassifyPointRange(record) == core::LineState::kNonPositive) continue;
    base.ReadLinePoints(record, line);
    visit(core::KindOfCode(record.LineCode), line.first.data(), line.second.data(), line.count);
  }
  base.Close();
}

// GEOS reports errors through a printf-style callback, hence the variadic signature.
void GeosMessage(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

}  // namespace

PeerResult RunGeos(const std::string& drawing_base, double tolerance, int repetitions) {
  GEOSContextHandle_t geos = GEOS_init_r();
  GEOSContext_setErrorHandler_r(geos, GeosMessage);
  PeerResult result;
  std::vector<GEOSGeometry*> lines;
  std::vector<double> x, y;
  const auto add = [&](const float* first, const float* second, std::int32_t count) {
    // A line string needs two points or more; shorter input is dropped and not counted in
    // result.points.
    if (count < 2) return;
    x.assign(first, first + count);
    y.assign(second, second + count);
    GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromArrays_r(geos, x.data(), y.data(), nullptr, nullptr,
                                                                static_cast<unsigned>(count));
    // The line string takes ownership of the sequence, so only the geometry is destroyed later.
    lines.push_back(GEOSGeom_createLineString_r(geos, sequence));
    result.points += count;
  };
  ForEachLine<float>(drawing_base,
                     [&](core::LineKind kind, const float* first, const float* second, std::int32_t count) {
                       if (kind == core::LineKind::kWholeLine) add(first, second, count);
                       if (kind != core::LineKind::kPieces) return;
                       for (std::int32_t start = 0; start < count;) {
                         // PieceEnd gives the index of the piece's last point, inclusive. With
                         // count 5 and an end of 2, points 0 to 2 go out as 3 points and the next
                         // piece starts at 3.
                         const std::int32_t end = core::PieceEnd(first, second, start, count);
                         add(first + start, second + start, end - start + 1);
                         start = end + 1;
                       }
                     });

  std::vector<GEOSGeometry*> simplified(lines.size());
  for (int r = 0; r < repetitions; ++r) {
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < lines.size(); ++i) simplified[i] = GEOSSimplify_r(geos, lines[i], tolerance);
    result.seconds.push_back(Seconds(start, Clock::now()));
    // Reset in each repetition, so kept is the count of the last one and not a sum; counting and
    // destroying come after the clock has stopped.
    result.kept = 0;
    for (GEOSGeometry* line : simplified) {
      result.kept += GEOSGeomGetNumPoints_r(geos, line);
      GEOSGeom_destroy_r(geos, line);
    }
  }
  // The geometries belong to this context and must go before it is finished.
  for (GEOSGeometry* line : lines) GEOSGeom_destroy_r(geos, line);
  GEOS_finish_r(geos);
  return result;
}

PeerResult RunProj(const std::string& map_base, int repetitions) {
  PeerResult result;
  std::vector<double> longitude, latitude;  // radians, as PROJ's operations take them
  ForEachLine<double>(
      map_base, [&](core::LineKind kind, const double* first, const double* second, std::int32_t count) {
        if (kind == core::LineKind::kCopied) return;
        for (std::int32_t k = 0; k < count; ++k) {
          // The base stores latitude first, in degrees; the projection takes longitude as x, so
          // the two swap places here.
          latitude.push_back(proj_torad(first[k]));
          longitude.push_back(proj_torad(second[k]));
        }
      });
  result.points = static_cast<std::int64_t>(longitude.size());

  PJ_CONTEXT* context = proj_context_create();
  PJ* tmerc = proj_create(context,
                          "+proj=tmerc +lat_0=0 +lon_0=-75 +k_0=0.9996 +x_0=0 +y_0=0 "
                          "+a=6378206.4 +b=6356583.8 +units=km +approx");
  if (tmerc == nullptr) throw platform::RunFailure("PROJ refused the transverse Mercator definition");
  std::vector<double> x, y;
  const std::size_t n = longitude.size();
  for (int r = 0; r < repetitions; ++r) {
    // proj_trans_generic overwrites its arrays, so each repetition starts from fresh copies, made
    // before the clock starts.
    x = longitude;
    y = latitude;
    const Clock::time_point start = Clock::now();
    proj_trans_generic(tmerc, PJ_FWD, x.data(), sizeof(double), n, y.data(), sizeof(double), n, nullptr, 0, 0,
                       nullptr, 0, 0);
    // The inverse takes the projected coordinates that the forward call left in x and y.
    proj_trans_generic(tmerc, PJ_INV, x.data(), sizeof(double), n, y.data(), sizeof(double), n, nullptr, 0, 0,
                       nullptr, 0, 0);
    result.seconds.push_back(Seconds(start, Clock::now()));
    if (proj_errno(tmerc) != 0) {
      throw platform::RunFailure(std::string("PROJ: ") + proj_errno_string(proj_errno(tmerc)));
    }
  }
  proj_destroy(tmerc);
  proj_context_destroy(context);
  return result;
}

}  // namespace bench
