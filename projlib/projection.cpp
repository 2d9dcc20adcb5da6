/*
 * Chooses a projection by code, keeps the one initialised last, and sends points through it in
 * either direction. ProjectPoint initialises when the caller's previous code differs from the
 * requested one, then acts on the status recorded for that code. Angles are degrees at this
 * boundary and radians inside the units. Failures reach the caller as a false result, a console
 * line and the shared error code.
 */
#include "projlib/projection.h"

#include "projlib/projection_table.h"

namespace projlib {
namespace {

// The rows of the dispatch table.
class TableProjections final : public ProjectionModule::Projections {
 public:
  bool Has(int projection_code) const override { return FindProjection(projection_code) != nullptr; }
  // Dereferences the lookup without a test, so Has must have returned true for the code;
  // Initialise asks it first.
  std::unique_ptr<ProjectionUnit> Make(int projection_code) const override {
    return FindProjection(projection_code)->make();
  }
};

// Constant initialisation makes the table usable even by a module constructed during the static
// initialisation of another source file.
constinit const TableProjections kTableProjections;

}  // namespace

ProjectionModule::ProjectionModule(platform::Console& console)
    : ProjectionModule(console, kTableProjections) {}

ProjectionModule::ProjectionModule(platform::Console& console, const Projections& projections)
    : console_(console), projections_(projections) {}

void ProjectionModule::Initialise(int projection_code, const ProjectionParameters& parameters,
                                  FailureReport& report) {
  if (!projections_.Has(projection_code)) {
    // Replaces the previous projection, as only one is held at a time. No unit runs here, so the
    // error code keeps its earlier value.
    initialised_ = Initialised{projection_code, Status::kIllegal, nullptr};
    return;
  }
  std::unique_ptr<ProjectionUnit> unit = projections_.Make(projection_code);
  // The unit is kept only when it accepts its parameters, so kReady implies a unit that is not
  // null; ProjectPoint dereferences it on that basis.
  if (unit->Initialise(parameters, report)) {
    initialised_ = Initialised{projection_code, Status::kReady, std::move(unit)};
  } else {
    initialised_ = Initialised{projection_code, Status::kUnusable, nullptr};
  }
}

ProjectionModule::Status ProjectionModule::StatusOf(int projection_code) const {
  if (initialised_ && initialised_->code == projection_code) return initialised_->status;
  // The caller holds the code as initialised, but this module never
  // initialised it.
  return projections_.Has(projection_code) ? Status::kUnusable : Status::kIllegal;
}

bool ProjectionModule::Prepare(int& previous_projection_code, int projection_code,
                               const ProjectionParameters& parameters) {
  // Set first, so that a failed initialisation is not tried again.
  previous_projection_code = projection_code;
  FailureReport report(console_, projection_error_);
  Initialise(projection_code, parameters, report);
  return initialised_->status == Status::kReady;
}

bool ProjectionModule::ProjectPoint(GeographicPoint& geographic, PlanePoint& plane,
                                    int& previous_projection_code, int projection_code, int direction,
                                    const ProjectionParameters& parameters) {
  // Only the code is compared. New parameters under an unchanged code are not read, so a caller
  // who changes them must also reset its previous code.
  const bool initialising = previous_projection_code != projection_code;
  if (initialising) Prepare(previous_projection_code, projection_code, parameters);
  // A fresh report for each point, so Failed speaks of this transform alone.
  FailureReport report(console_, projection_error_);

  switch (StatusOf(projection_code)) {
    // Prints nothing and leaves the error code alone, so the code of a refused initialisation,
    // such as 401, can still be read after later calls.
    case Status::kUnusable:
      return false;
    case Status::kIllegal:
      // An illegal code ends the initialising call at once; in a later call
      // the inverse first clears the error code, as every inverse does.
      if (direction == kInverse && !initialising) projection_error_ = 0;
      console_.PrintLine("ILLEGAL PROJECTION");
      return false;
    case Status::kReady:
      break;
  }

  if (direction == kInverse) {
    // Units judge their latitude iteration by this code, so one left by an earlier call, such as
    // 402 from a Forward, would make a good inverse look failed.
    projection_error_ = 0;
    if (!initialised_->unit->Inverse(plane[1], plane[2], geographic, report)) return false;
    geographic[1] = geographic[1] / kDegreesToRadians;
    geographic[2] = geographic[2] / kDegreesToRadians;
    // The equidistant conic returns true even when its iteration failed. The point is then
    // complete and in degrees, but the result here is false.
    return !report.Failed();
  }
  if (!initialised_->unit->Forward(geographic[1] * kDegreesToRadians, geographic[2] * kDegreesToRadians,
                                   plane, report)) {
    return false;
  }
  return !report.Failed();
}

}  // namespace projlib
