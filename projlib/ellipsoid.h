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

// e0 to e3 of the meridian-distance series (projection_math.h).
struct MeridianCoefficients {
  double e0 = 1, e1 = 0, e2 = 0, e3 = 0;
};

// Whether e3 is wanted: the forward series has three terms, and only the
// equidistant conic solves the four-term one with an e3 of its ellipsoid.
enum class MeridianTerms { kThree, kFour };

// The coefficients of the ellipsoid's series, e3 left 0 for three terms.
// The sphere (equal axes) keeps e0 = 1 and the others 0.
MeridianCoefficients MeridianCoefficientsOf(const Ellipsoid& ellipsoid, MeridianTerms terms);

}  // namespace projlib
