#pragma once

#include <memory>

#include "core/thinning.h"
#include "frame/filter_frame.h"

namespace borven {

// The work on one drawing line: thinned as it is, in single precision.
class DrawingLineWork : public frame::LineWork<float> {
 public:
  DrawingLineWork(platform::Console& console, const core::LineThreads& threads) : work_(console, threads) {}

  Result TreatLine(core::LineKind kind, core::LineBuffer<float>& line, const std::uint8_t*,
                   float squared_tolerance) override {
    core::ThinByKind(kind, line, squared_tolerance, work_);
    return Result::kTreated;
  }
  const std::int32_t* KeptIndices() const override { return work_.KeptIndices(); }

 private:
  core::ThinningWorkspace work_;
};

// BORVEN: thins drawing bases (PIRANE, plane x and y as MBF singles)
// directly in single precision.
class DrawingFilter : public frame::FilterProgram<float> {
 public:
  frame::FilterTexts Texts() const override {
    return {"borven",
            "   B  O  R  V  E  N",
            "ENTER PIRANE INPUT DATA BASE: ",
            "ENTER PIRANE OUTPUT DATA BASE: ",
            "IS A MAP DATA BASE: USE TAKVUR",
            {},
            "drawing units"};
  }
  std::unique_ptr<frame::LineWork<float>> MakeLineWork(platform::Console& console,
                                                       const core::LineThreads& threads) override {
    return std::make_unique<DrawingLineWork>(console, threads);
  }
};

}  // namespace borven
