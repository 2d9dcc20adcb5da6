#pragma once

#include <cmath>

#include "projlib/projection_constants.h"

namespace projlib {

// -1, 0 or +1 by the sign of x.
inline double Signum(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

// The angle in (-pi, pi] whose sine has the sign of the numerator and whose
// cosine has the sign of the denominator. Where the denominator is positive
// it is the plain arctangent of the quotient, bit for bit; a negative
// denominator moves that value by a half turn toward the numerator's side; a
// zero denominator gives a quarter turn. Unlike std::atan2 it keeps the
// rounded quotient the single-argument forms were built on.
inline double QuadrantArcTangent(double numerator, double denominator) {
  if (denominator == 0) return numerator >= 0 ? kHalfPi : -kHalfPi;
  const double angle = std::atan(numerator / denominator);
  if (denominator > 0) return angle;
  return numerator >= 0 ? angle + kPi : angle - kPi;
}

}  // namespace projlib
