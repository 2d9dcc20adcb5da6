#pragma once

#include <optional>

#include "projlib/failure_report.h"
#include "projlib/projection_types.h"

namespace projlib {

// What the conic projections (Albers, Lambert conformal conic, equidistant
// conic) share: two standard parallels, and plane points in polar
// coordinates about the apex of the cone, which lies rho0 up the y axis from
// the origin on the equator.

struct StandardParallels {
  double first;   // phi1, radians
  double second;  // phi2, radians
};

// The standard parallels of slots 3 and 4 (degrees). Parallels symmetric
// about the equator leave no cone: they are refused with the failure code
// (reported) and none are returned.
std::optional<StandardParallels> ReadStandardParallels(const ProjectionParameters& parameters,
                                                       double failure_code, FailureReport& report);

// The plane point at distance rho from the apex and cone angle theta, for an
// apex rho0 up the y axis.
PlanePoint ConePlanePoint(double rho, double theta, double origin_radius);

// A plane point about the apex: rho carries the sign of the cone constant n,
// and theta lies in the cone's own half-plane, so that points more than a
// quarter turn round the cone come back at their own longitude.
struct ConePolarPoint {
  double rho;
  double theta;  // 0 at the apex
};
ConePolarPoint ConePolarCoordinates(double x, double y, double n, double origin_radius);

}  // namespace projlib
