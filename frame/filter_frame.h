#pragma once

// The frame of both filters, step for step: title screen, dialogue, opening
// of the two bases, the code-selection loop with its passes over the lines,
// and the finish that writes the output headers. What differs between the
// drawing filter and the map filter is given by a FilterProgram: the texts,
// a dialogue step before the tolerance, and the work on one line.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/line_buffer.h"
#include "core/line_data_base.h"
#include "core/line_kind.h"
#include "platform/console.h"
#include "platform/files.h"

namespace frame {

struct FilterTexts {
  std::string_view title;          // row 4, column 29
  std::string_view input_prompt;   // "ENTER ... INPUT DATA BASE: "
  std::string_view output_prompt;  // "ENTER ... OUTPUT DATA BASE: "
};

template <typename T>
class FilterProgram {
 public:
  virtual ~FilterProgram() = default;
  virtual FilterTexts Texts() const = 0;
  // The dialogue between the output base and the tolerance.
  virtual void AskBeforeTolerance(platform::Console&, platform::FileSystem&) {}
  // Thins a selected line of a whole-line or piece code in place.
  virtual void TreatLine(core::LineKind kind, core::LineBuffer<T>& line, T squared_tolerance) = 0;
};

// Runs one whole filter session. Failures stop it with platform::RunFailure.
template <typename T>
void RunFilter(platform::Console& console, platform::FileSystem& files, FilterProgram<T>& program);

// The line printed when a line's range runs past what can be read: past the
// end of the point file, or past the last record number a single holds.
std::string CutLineMessage(float line, const core::LinePointsRead& read);

// The two lines of the console's report of a failure that stops the run.
std::string FailureReport(const std::string& failure);

// RunFilter with the console's report of a failure on standard error; the
// exit status of the program: 0 after a normal finish, 1 after a failure.
template <typename T>
int RunFilterMain(platform::Console& console, platform::FileSystem& files, FilterProgram<T>& program);

}  // namespace frame
