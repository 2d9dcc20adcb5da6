#include "projlib/ellipsoid.h"

#include <cmath>

namespace projlib {

Ellipsoid EllipsoidFromAxes(const ProjectionParameters& parameters) {
  Ellipsoid ellipsoid;
  const double a = parameters[1];
  const double b = parameters[2];
  ellipsoid.semi_major_axis = a;
  ellipsoid.semi_minor_axis = b;
  if (a != b) {
    const double ratio = b / a;
    ellipsoid.eccentricity_squared = 1.0 - ratio * ratio;
    ellipsoid.eccentricity = std::sqrt(ellipsoid.eccentricity_squared);
  }
  return ellipsoid;
}

}  // namespace projlib
