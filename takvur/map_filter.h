#pragma once

#include <memory>

#include "core/line_buffer.h"
#include "core/thinning.h"
#include "frame/filter_frame.h"
#include "projlib/projection.h"
#include "projlib/projection_types.h"

namespace takvur {

// What the lines of a map run hand on to each other, in line order: the
// plane point of the projection calls as the last line left it, which a
// point whose forward step fails takes.
struct MapRunState {
  projlib::PlanePoint plane_point;
};

// The work on one map line: forward through its own projection module,
// scaled by 1000, thinned in double precision, scaled back and inverse. A
// line on which a projection step failed is written as read, and so is a
// line whose kept points do not come back where they were read: not the
// same point as the point read (core::SameMapPoint), or no number at all.
// Its lines are independent but for one thing: when the forward step of a
// line's first point fails, that point takes the plane point left by the
// line before, which this work knows only when it treated that line itself;
// Settle tells.
class MapLineWork : public frame::LineWork<double> {
 public:
  // The projection is prepared from the parameters as the run's was, which
  // succeeded.
  MapLineWork(platform::Console& console, const core::LineThreads& threads, int projection_code,
              const projlib::ProjectionParameters& parameters, MapRunState& run);

  Result TreatLine(core::LineKind kind, core::LineBuffer<double>& line, const std::uint8_t* records,
                   double squared_tolerance) override;
  bool Settle(platform::Console& console) override;

 private:
  core::ThinningWorkspace work_;
  projlib::ProjectionModule projection_;
  int projection_code_;
  const projlib::ProjectionParameters& projection_parameters_;
  MapRunState& run_;
  int previous_projection_code_ = 0;
  projlib::GeographicPoint geographic_point_;
  projlib::PlanePoint plane_point_;

  // Of the last line treated.
  bool called_ = false;                     // it called the projection
  bool took_plane_point_ = false;           // its first forward step failed
  projlib::PlanePoint plane_point_before_;  // what the work held then
};

// TAKVUR: thins map bases (KELVO: latitude and longitude as MBF doubles) in
// the plane of the projection named by a projection-parameter file. A line
// to be thinned goes forward through the projection, is scaled by 1000,
// thinned in double precision, scaled back and goes inverse again; the
// tolerance is thus in thousandths of the unit of the ellipsoid axes.
class MapFilter : public frame::FilterProgram<double> {
 public:
  frame::FilterTexts Texts() const override;
  // The projection-parameter file, read and its projection set up at once:
  // asked again until one opens and sets up.
  void AskBeforeTolerance(platform::Console& console, platform::FileSystem& files) override;
  std::optional<frame::AnswerFlag> FlagBeforeTolerance() const override;
  std::unique_ptr<frame::LineWork<double>> MakeLineWork(platform::Console& console,
                                                        const core::LineThreads& threads) override;
  // Warns of the lines of the pass whose first or last point does not come
  // back from the projection where it was read: always kept by the
  // thinning, it makes the line be written as read.
  void BeforePass(platform::Console& warnings, core::LineDataBase<double>& input, std::int64_t lines,
                  float selected_code) override;

 private:
  int projection_code_ = 0;
  projlib::ProjectionParameters projection_parameters_;
  MapRunState run_;
};

}  // namespace takvur
