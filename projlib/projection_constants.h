#pragma once

namespace projlib {

// The named constants of the projection module, the same in every call.
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegreesToRadians = kPi / 180.0;
// Eccentricity below which the ellipsoid is treated as a sphere.
constexpr double kSphereThreshold = 1e-7;
// Closeness bound of the pole, parallel and infinity tests of the projections.
constexpr double kEpsilon = 1e-10;

static_assert(kHalfPi == kPi / 2.0);
static_assert(kDegreesToRadians == 0.017453292519943295);

}  // namespace projlib
