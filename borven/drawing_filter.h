#pragma once

#include "frame/filter_frame.h"
#include "core/thinning.h"

namespace borven {

// BORVEN: thins drawing bases (PIRANE, plane x and y as MBF singles)
// directly in single precision.
class DrawingFilter : public frame::FilterProgram<float> {
 public:
  explicit DrawingFilter(platform::Console& console) : work_(console) {}

  frame::FilterTexts Texts() const override {
    return {"   B  O  R  V  E  N", "ENTER PIRANE INPUT DATA BASE: ", "ENTER PIRANE OUTPUT DATA BASE: "};
  }
  void TreatLine(core::LineKind kind, core::LineBuffer<float>& line, float squared_tolerance) override {
    core::ThinByKind(kind, line, squared_tolerance, work_);
  }

 private:
  core::ThinningWorkspace work_;
};

}  // namespace borven
