#pragma once

// The projection module: ProjectPoint turns geographic positions (degrees)
// into plane coordinates and back, for the projection named by the code of
// the projection-parameter file.
//
// Adding a projection:
//   1. Write projlib/<name>.{h,cpp}: a class derived from ProjectionUnit
//      (projection_unit.h) holding a small state struct, with Initialise,
//      Forward and Inverse in radians, reporting failures through the
//      FailureReport it is given (its lines and code; the helpers of
//      projection_math.h report their own).
//   2. Add one row {code, &Make<Name>} for each of its codes to kProjections
//      in projection_table.cpp, and include its header there.
// Nothing else changes: the driver does the dispatch, the degree and radian
// conversions, the error code and the rules after a failure.

#include <functional>
#include <memory>
#include <optional>

#include "platform/console.h"
#include "projlib/projection_constants.h"
#include "projlib/projection_types.h"
#include "projlib/projection_unit.h"

namespace projlib {

constexpr int kForward = 1;
constexpr int kInverse = 2;

// Owns the state of one run of the module: the current projection, its error
// code (ProjectionError) and the console on which failures are reported.
// Modules are independent of each other.
class ProjectionModule {
 public:
  using UnitFactory = std::function<std::unique_ptr<ProjectionUnit>(int projection_code)>;

  explicit ProjectionModule(platform::Console& console);
  // With another dispatch table, as for tests of the driver itself.
  ProjectionModule(platform::Console& console, UnitFactory make_unit);

  // Transforms one point: forward (geographic, degrees, to plane) for every
  // direction but kInverse, inverse (plane to geographic, degrees) for it.
  // Initialises the projection first when previous_projection_code differs
  // from projection_code, setting previous_projection_code before anything
  // else (the caller starts it at 0 and otherwise leaves it alone). Failures
  // are printed as whole lines at the console's cursor and leave their code
  // in ProjectionError(); the output point is then not written, or only
  // partly (an inverse may have written its latitude in radians).
  // True only when the point was transformed and nothing was reported in
  // this call; false for an illegal code, after a failed initialisation
  // (every later call fails quietly then), and when a step reported a
  // failure, even one after which it completed its point.
  bool ProjectPoint(GeographicPoint& geographic, PlanePoint& plane,
                    int& previous_projection_code, int projection_code, int direction,
                    const ProjectionParameters& parameters);

  // The code of the last failure, 0 when none; kept until the next
  // initialisation or inverse call clears it.
  double ProjectionError() const { return projection_error_; }

 private:
  bool Initialise(int projection_code, const ProjectionParameters& parameters,
                  FailureReport& report);
  void ReportIllegalProjection();

  platform::Console& console_;
  UnitFactory make_unit_;
  double projection_error_ = 0;
  // The code of the last initialisation this module ran, its unit (null for
  // an illegal code) and whether the initialisation succeeded.
  std::optional<int> unit_code_;
  std::unique_ptr<ProjectionUnit> unit_;
  bool unit_ready_ = false;
};

}  // namespace projlib
