#include "linebase/report/deviation.h"

#include <GeographicLib/GeodesicLine.hpp>

#include <algorithm>
#include <cmath>

namespace linebase {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// The foot is searched by steps along the geodesic, each the along-track part
// of the distance from the foot so far to P; they shrink by about (d / a)^2
// a step, so a few reach the tolerance for any dropped point of a real line.
constexpr int kFootSteps = 50;
constexpr double kFootTolerance = 1e-15;  // times the semi-major axis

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
