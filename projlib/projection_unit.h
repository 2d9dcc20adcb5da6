#pragma once

#include <memory>

#include "projlib/failure_report.h"
#include "projlib/projection_types.h"

namespace projlib {

// One projection: the initialisation from the parameter slots and the two
// point steps. The unit keeps its own state, set by Initialise and only read
// by the steps. Angles are radians here; the driver converts at the module's
// interface. A step that fails reports through the FailureReport (message
// lines and error code) and returns false at once.
class ProjectionUnit {
 public:
  virtual ~ProjectionUnit() = default;

  // Clears the error code, then validates and precomputes the state.
  // False when the parameters are refused (reported).
  virtual bool Initialise(const ProjectionParameters& parameters, FailureReport& report) = 0;

  // Longitude and latitude (radians) to x and y. The plane point is written
  // only on success.
  virtual bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport& report) const = 0;

  // x and y to longitude (slot 1) and latitude (slot 2), radians. On failure
  // the slots keep what the step had written before it failed. A step may
  // report a failure and still complete its point: it then returns true and
  // the driver tells by the report.
  virtual bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const = 0;
};

// The unit of a projection code, not yet initialised; null for an illegal code.
std::unique_ptr<ProjectionUnit> MakeProjectionUnit(int projection_code);

}  // namespace projlib
