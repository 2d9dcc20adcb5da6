#pragma once

// What a user is told of a projection set up from its parameter file: its
// name, where it is centred, and the unit of its axes, in which the plane
// coordinates come.

#include <string>

#include "projlib/projection_types.h"

namespace projlib {

// The name of the projection of a code ("Lambert conformal conic"); empty
// for a code no projection has.
std::string ProjectionName(int projection_code);

// Where it is centred, from its parameters: "central meridian 75 W",
// "standard parallels 33 N and 45 N, central meridian 96 W", "central line
// from 40 N 75 W to 44 N 68 W"; empty for a code no projection has.
std::string ProjectionCentre(int projection_code, const ProjectionParameters& parameters);

// The unit of the axes, told by the semi-major axis: the Earth's radius in
// kilometres (6300 to 6400) or in metres (6.3e6 to 6.4e6), or neither.
enum class AxesUnit { kKilometres, kMetres, kOther };
AxesUnit UnitOfAxes(const ProjectionParameters& parameters);

// An angle of the interface (signed decimal degrees) as a user reads it: its
// size to at most six decimals and its hemisphere ("75 W", "29.5 N", "0 E").
std::string LatitudeText(double degrees);
std::string LongitudeText(double degrees);

}  // namespace projlib
