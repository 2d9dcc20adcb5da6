/*
 * Derives the eccentricity from the two axes, and from it the series coefficients for distances
 * along a meridian.
 */
#include "projlib/ellipsoid.h"

#include <cmath>

#include "projlib/projection_math.h"

namespace projlib {

Ellipsoid EllipsoidFromAxes(const ProjectionParameters& parameters) {
  Ellipsoid ellipsoid;
  const double a = parameters[1];
  const double b = parameters[2];
  ellipsoid.semi_major_axis = a;
  ellipsoid.semi_minor_axis = b;
  // Skipping equal axes also avoids 0 / 0 when both are 0.
  if (a != b) {
    const double ratio = b / a;
    // Axes 10 and 8 give 1 - 0.64 = 0.36, hence e = 0.6. An axis b longer than a would make this
    // negative and its root NaN.
    ellipsoid.eccentricity_squared = 1.0 - ratio * ratio;
    ellipsoid.eccentricity = std::sqrt(ellipsoid.eccentricity_squared);
  }
  return ellipsoid;
}

MeridianCoefficients MeridianCoefficientsOf(const Ellipsoid& ellipsoid, MeridianTerms terms) {
  MeridianCoefficients coefficients;
  if (ellipsoid.semi_major_axis != ellipsoid.semi_minor_axis) {
    const double es = ellipsoid.eccentricity_squared;
    coefficients.e0 = MeridianCoefficient0(es);
    coefficients.e1 = MeridianCoefficient1(es);
    coefficients.e2 = MeridianCoefficient2(es);
    if (terms == MeridianTerms::kFour) coefficients.e3 = MeridianCoefficient3(es);
  }
  return coefficients;
}

}  // namespace projlib
