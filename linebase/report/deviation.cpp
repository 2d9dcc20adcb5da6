#include "linebase/report/deviation.h"

#include <GeographicLib/GeodesicLine.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "linebase/report/commands.h"
#include "linebase/report/quality_report.h"

namespace linebase {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// The foot is searched by steps along the geodesic, each the along-track part
// of the distance from the foot so far to P; they shrink by about (d / a)^2
// a step, so a few reach the tolerance for any dropped point of a real line.
constexpr int kFootSteps = 50;
constexpr double kFootTolerance = 1e-15;  // times the semi-major axis
// Steps between neighbouring points measured by one task.
constexpr std::size_t kStepsPerTask = 1024;

}  // namespace

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  const double length_squared = dx * dx + dy * dy;
  double t = length_squared > 0 ? ((px - ax) * dx + (py - ay) * dy) / length_squared : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

GeodesicDistance::GeodesicDistance(double semi_major_axis, double semi_minor_axis)
    : geodesic_(semi_major_axis, (semi_major_axis - semi_minor_axis) / semi_major_axis),
      tolerance_(kFootTolerance * semi_major_axis) {}

MapDistance Wgs84Distance() {
  const ReportEllipsoid wgs84;
  const auto geodesic = std::make_shared<GeodesicDistance>(wgs84.semi_major_axis, wgs84.semi_minor_axis);
  return [geodesic](const std::vector<MapStep>& steps, double* lengths) {
    // A geodesic takes a microsecond or two: the steps are shared out over
    // the cores, each length its own.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, steps.size(), kStepsPerTask),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                        for (std::size_t n = range.begin(); n < range.end(); ++n) {
                          const auto& [lat0, lon0, lat1, lon1] = steps[n];
                          lengths[n] = geodesic->Between(lat0, lon0, lat1, lon1);
                        }
                      });
  };
}

double GeodesicDistance::Between(double lat_a, double lon_a, double lat_b, double lon_b) const {
  double distance = 0;
  geodesic_.Inverse(lat_a, lon_a, lat_b, lon_b, distance);
  return distance;
}

double GeodesicDistance::ToGeodesic(double lat_p, double lon_p, double lat_a, double lon_a, double lat_b,
                                    double lon_b) const {
  const GeographicLib::GeodesicLine chord = geodesic_.InverseLine(lat_a, lon_a, lat_b, lon_b);
  const double length = chord.Distance();
  double distance = 0, azimuth_to_p = 0, unused = 0;
  geodesic_.Inverse(lat_a, lon_a, lat_p, lon_p, distance, azimuth_to_p, unused);
  if (!(length > 0)) return distance;
  // The first step from A, as in the plane.
  double along = distance * std::cos((azimuth_to_p - chord.Azimuth()) * kDegree);
  double at = 0;  // where the foot is so far
  for (int step = 0; step < kFootSteps; ++step) {
    const double next = std::clamp(at + along, 0.0, length);
    if (next == at && step > 0) break;  // held at an end: the nearest point is that end
    at = next;
    double lat_f = 0, lon_f = 0, azimuth_chord = 0;
    chord.Position(at, lat_f, lon_f, azimuth_chord);
    geodesic_.Inverse(lat_f, lon_f, lat_p, lon_p, distance, azimuth_to_p, unused);
    along = distance * std::cos((azimuth_to_p - azimuth_chord) * kDegree);
    if (std::fabs(along) <= tolerance_) break;
  }
  return distance;
}

}  // namespace linebase
