#pragma once

// The order in which a base stores the two coordinates of a point against
// x and y. A drawing base (float) stores x, y. A map base (double) stores
// latitude, longitude; its x is the longitude (the second stored value) and
// its y the latitude (the first).

#include <type_traits>

namespace core {

// A point as stored: first, second.
template <typename T>
struct CoordinatePair {
  T first{};
  T second{};
};

// A point as x, y.
template <typename T>
struct XYPair {
  T x{};
  T y{};
};

// True for map bases, whose points are latitude, longitude.
template <typename T>
constexpr bool kStoresLatitudeFirst = std::is_same_v<T, double>;

// x, y of a point (or of two coordinate arrays, or of box bounds) stored as
// first, second in a base of coordinate type T.
template <typename T, typename U = T>
constexpr XYPair<U> StoredToXY(U first, U second) {
  if constexpr (kStoresLatitudeFirst<T>) {
    return {second, first};
  } else {
    return {first, second};
  }
}

// The stored first, second of x, y in a base of coordinate type T. The order
// is its own inverse.
template <typename T, typename U = T>
constexpr CoordinatePair<U> XYToStored(U x, U y) {
  const XYPair<U> swapped = StoredToXY<T, U>(x, y);
  return {swapped.x, swapped.y};
}

}  // namespace core
