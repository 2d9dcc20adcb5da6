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
//   2. Add one row {code, items, &Make<Name>} for each of its codes to
//      kProjections in projection_table.cpp, and include its header there;
//      the items are the layout of its parameter file after the two axes.
// Nothing else changes: the parameter file is read by the row's items, and
// the driver does the dispatch, the degree and radian conversions, the error
// code and the rules after a failure.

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
  // Where a module finds its projections by code.
  class Projections {
   public:
    virtual ~Projections() = default;
    virtual bool Has(int projection_code) const = 0;
    // A fresh, uninitialised unit for a code it has.
    virtual std::unique_ptr<ProjectionUnit> Make(int projection_code) const = 0;
  };

  // With the projections of the dispatch table (projection_table.h).
  explicit ProjectionModule(platform::Console& console);
  // With other projections, as for tests of the driver itself; they must
  // outlive the module.
  ProjectionModule(platform::Console& console, const Projections& projections);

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
  bool ProjectPoint(GeographicPoint& geographic, PlanePoint& plane, int& previous_projection_code,
                    int projection_code, int direction, const ProjectionParameters& parameters);

  // The initialisation that ProjectPoint runs first when
  // previous_projection_code differs from projection_code, alone: it sets
  // previous_projection_code and prints a refusal as ProjectPoint would.
  // Modules prepared from the same parameters then transform alike. True
  // when the projection is set up: its code is known and its initialisation
  // accepted the parameters.
  bool Prepare(int& previous_projection_code, int projection_code, const ProjectionParameters& parameters);

  // The code of the last failure, 0 when none; kept until the next
  // initialisation or inverse call clears it.
  double ProjectionError() const { return projection_error_; }

 private:
  // What a call can do with its projection code.
  enum class Status {
    kIllegal,   // no projection has the code: every call reports it
    kUnusable,  // refused by its initialisation, or never initialised by this
                // module: calls fail quietly, with no state to transform with
    kReady,     // initialised: calls transform
  };

  void Initialise(int projection_code, const ProjectionParameters& parameters, FailureReport& report);
  Status StatusOf(int projection_code) const;

  platform::Console& console_;
  const Projections& projections_;
  double projection_error_ = 0;
  // The last initialisation this module ran: its code, how it went, and the
  // unit, held only when it is ready.
  struct Initialised {
    int code;
    Status status;
    std::unique_ptr<ProjectionUnit> unit;
  };
  std::optional<Initialised> initialised_;
};

}  // namespace projlib
