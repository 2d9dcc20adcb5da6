#pragma once

#include <vector>

#include "frame/filter_frame.h"
#include "core/thinning.h"
#include "projlib/projection.h"
#include "projlib/projection_types.h"

namespace takvur {

// TAKVUR: thins map bases (KELVO: latitude and longitude as MBF doubles) in
// the plane of the projection named by a projection-parameter file. A line
// to be thinned goes forward through the projection, is scaled by 1000,
// thinned in double precision, scaled back and goes inverse again; the
// tolerance is thus in thousandths of the unit of the ellipsoid axes.
class MapFilter : public frame::FilterProgram<double> {
 public:
  explicit MapFilter(platform::Console& console);

  frame::FilterTexts Texts() const override;
  // The projection-parameter file, asked again until it opens, then read.
  void AskBeforeTolerance(platform::Console& console, platform::FileSystem& files) override;
  void TreatLine(core::LineKind kind, core::LineBuffer<double>& line, double squared_tolerance) override;

 private:
  core::ThinningWorkspace work_;
  projlib::ProjectionModule projection_;

  int projection_code_ = 0;
  projlib::ProjectionParameters projection_parameters_;
  // Run state of the projection calls, kept from line to line.
  int previous_projection_code_ = 0;
  projlib::GeographicPoint geographic_point_;
  projlib::PlanePoint plane_point_;

  std::vector<double> original_first_;
  std::vector<double> original_second_;
};

}  // namespace takvur
