#pragma once

#include "projlib/projection_types.h"

namespace projlib {

// The figure of the earth that every projection starts from. The axes are in
// the length unit wanted for plane coordinates; equal axes are the sphere.
struct Ellipsoid {
  double semi_major_axis = 0;       // a
  double semi_minor_axis = 0;       // b
  double eccentricity_squared = 0;  // es = 1 - (b / a)^2
  double eccentricity = 0;          // e
};

// The ellipsoid of parameter slots 1 (a) and 2 (b). Equal axes are the
// sphere, e = es = 0, whatever their value.
Ellipsoid EllipsoidFromAxes(const ProjectionParameters& parameters);

}  // namespace projlib
