#pragma once

#include <array>
#include <cstddef>

namespace projlib {

// Slots are numbered from 1, as the parameter file and the points number them.

// The nine parameter slots of the projection-parameter file: 1 semi-major
// axis, 2 semi-minor axis (both in the unit wanted for plane coordinates),
// 3 to 9 by projection code; angles in signed decimal degrees, north and east
// positive.
class ProjectionParameters {
 public:
  static constexpr int kSlots = 9;

  double& operator[](int slot) { return slots_[static_cast<std::size_t>(slot - 1)]; }
  double operator[](int slot) const { return slots_[static_cast<std::size_t>(slot - 1)]; }

 private:
  std::array<double, kSlots> slots_{};
};

// Slot 1 longitude, slot 2 latitude, decimal degrees, east and north positive.
class GeographicPoint {
 public:
  GeographicPoint() = default;
  GeographicPoint(double longitude, double latitude) : slots_{longitude, latitude} {}

  double& operator[](int slot) { return slots_[static_cast<std::size_t>(slot - 1)]; }
  double operator[](int slot) const { return slots_[static_cast<std::size_t>(slot - 1)]; }

 private:
  std::array<double, 2> slots_{};
};

// Slot 1 x (easting), slot 2 y (northing), in the unit of the ellipsoid axes.
// The projection origin is (0, 0): there is no false easting or northing.
class PlanePoint {
 public:
  PlanePoint() = default;
  PlanePoint(double x, double y) : slots_{x, y} {}

  double& operator[](int slot) { return slots_[static_cast<std::size_t>(slot - 1)]; }
  double operator[](int slot) const { return slots_[static_cast<std::size_t>(slot - 1)]; }

 private:
  std::array<double, 2> slots_{};
};

}  // namespace projlib
