#include "projlib/projection.h"

#include <utility>

namespace projlib {

ProjectionModule::ProjectionModule(platform::Console& console)
    : ProjectionModule(console, &MakeProjectionUnit) {}

ProjectionModule::ProjectionModule(platform::Console& console, UnitFactory make_unit)
    : console_(console), make_unit_(std::move(make_unit)) {}

void ProjectionModule::ReportIllegalProjection() { console_.PrintLine("ILLEGAL PROJECTION"); }

bool ProjectionModule::Initialise(int projection_code, const ProjectionParameters& parameters,
                                  FailureReport& report) {
  unit_code_ = projection_code;
  unit_ = make_unit_(projection_code);
  unit_ready_ = false;
  if (!unit_) {
    ReportIllegalProjection();
    return false;
  }
  unit_ready_ = unit_->Initialise(parameters, report);
  return unit_ready_;
}

bool ProjectionModule::ProjectPoint(GeographicPoint& geographic, PlanePoint& plane,
                                    int& previous_projection_code, int projection_code,
                                    int direction, const ProjectionParameters& parameters) {
  FailureReport report(console_, projection_error_);
  if (previous_projection_code != projection_code) {
    // Set first, so that a failed initialisation is not tried again.
    previous_projection_code = projection_code;
    if (!Initialise(projection_code, parameters, report)) return false;
  }

  const bool initialised_here = unit_code_ == projection_code;
  const bool legal = initialised_here ? unit_ != nullptr : make_unit_(projection_code) != nullptr;
  // A failed initialisation was reported once; its state is incomplete, so
  // nothing is transformed with it. The same holds for a code this module was
  // never let initialise.
  if (legal && !(initialised_here && unit_ready_)) return false;

  if (direction == kInverse) {
    projection_error_ = 0;
    if (!legal) {
      ReportIllegalProjection();
      return false;
    }
    if (!unit_->Inverse(plane[1], plane[2], geographic, report)) return false;
    geographic[1] = geographic[1] / kDegreesToRadians;
    geographic[2] = geographic[2] / kDegreesToRadians;
    return !report.Failed();
  }

  if (!legal) {
    ReportIllegalProjection();
    return false;
  }
  if (!unit_->Forward(geographic[1] * kDegreesToRadians, geographic[2] * kDegreesToRadians, plane,
                      report)) {
    return false;
  }
  return !report.Failed();
}

}  // namespace projlib
