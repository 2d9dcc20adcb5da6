#pragma once

#include <memory>

#include "core/thinning.h"
#include "frame/filter_frame.h"
#include "platform/recording_console.h"
#include "projlib/projection.h"
#include "projlib/projection_types.h"

namespace takvur {

// What the lines of a map run hand on to each other, in line order.
struct MapRunState {
  // The initialisation's console lines are shown at the first line that
  // calls the projection.
  bool initialisation_shown = false;
  // The plane point of the projection calls as the last line left it: a
  // point whose forward step fails takes it.
  projlib::PlanePoint plane_point;
};

// The work on one map line: forward through its own projection module,
// scaled by 1000, thinned in double precision, scaled back and inverse. A
// line on which a projection step failed is written as read. Its lines are
// independent but for one thing: when the forward step of a line's first
// point fails, that point takes the plane point left by the line before,
// which this work knows only when it treated that line itself; Settle tells.
class MapLineWork : public frame::LineWork<double> {
 public:
  MapLineWork(platform::Console& console, const core::LineThreads& threads, int projection_code,
              const projlib::ProjectionParameters& parameters, const platform::RecordingConsole& initialisation,
              MapRunState& run);

  Result TreatLine(core::LineKind kind, core::LineBuffer<double>& line, double squared_tolerance) override;
  bool Settle(platform::Console& console) override;

 private:
  core::ThinningWorkspace work_;
  projlib::ProjectionModule projection_;
  int projection_code_;
  const projlib::ProjectionParameters& projection_parameters_;
  const platform::RecordingConsole& initialisation_;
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
  // The projection-parameter file, asked again until it opens, then read.
  void AskBeforeTolerance(platform::Console& console, platform::FileSystem& files) override;
  std::unique_ptr<frame::LineWork<double>> MakeLineWork(platform::Console& console,
                                                        const core::LineThreads& threads) override;

 private:
  int projection_code_ = 0;
  projlib::ProjectionParameters projection_parameters_;
  // The console lines of the initialisation, shown once.
  platform::RecordingConsole initialisation_;
  bool initialised_ = false;
  MapRunState run_;
};

}  // namespace takvur
