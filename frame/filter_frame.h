#pragma once

// The frame of both filters, step for step: title screen, dialogue, opening
// of the two bases, the code-selection loop with its passes over the lines,
// and the finish that writes the output headers. What differs between the
// drawing filter and the map filter is given by a FilterProgram: the texts,
// a dialogue step before the tolerance, and the work on one line.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "build_info.h"
#include "core/line_buffer.h"
#include "core/line_data_base.h"
#include "core/line_kind.h"
#include "core/thinning.h"
#include "platform/console.h"
#include "platform/files.h"

namespace frame {

struct FilterTexts {
  std::string_view program;        // "borven", as on the command line
  std::string_view title;          // row 4, column 29
  std::string_view input_prompt;   // "ENTER ... INPUT DATA BASE: "
  std::string_view output_prompt;  // "ENTER ... OUTPUT DATA BASE: "
  // After the name of a base of the other variant: "IS A ... DATA BASE: USE
  // ...".
  std::string_view other_variant;
  // After the count of the lines of a pass that its work wrote as read for
  // want of a treatment that holds there; empty when it never does.
  std::string_view not_holding = {};
  // What the tolerance is measured in, for --help.
  std::string_view tolerance_unit = {};
};

// Whether a pass for selected_code (-1: all lines) takes a line of
// line_code; it writes it when its point numbers are both positive.
inline bool SelectsCode(float selected_code, float line_code) {
  return selected_code == -1.0f || selected_code == line_code;
}

// The answer a program asks between the output base and the tolerance, as
// the flag that gives it on the command line.
struct AnswerFlag {
  std::string_view names;        // "-p,--projection"
  std::string_view value;        // "FILE"
  std::string_view description;  // for --help
};

// The work on the selected lines of whole-line and piece codes. A run has
// one for each line in flight; lines are treated on any thread, one line at
// a time by each work, and what a work keeps from one line to the next must
// not change what a line becomes, or what it prints, unless Settle says so.
template <typename T>
class LineWork {
 public:
  enum class Result {
    kTreated,        // the line holds what is to be written
    kWrittenAsRead,  // the line is to be written with its points as read
    kNotHolding,     // the same, because the treatment did not hold there:
                     // counted for the pass line of FilterTexts::not_holding
  };

  virtual ~LineWork() = default;
  // Thins the line in place; console lines go to the console the work was
  // made with. records holds the line's point records as read, line.count
  // of them, the points of line before it is treated.
  virtual Result TreatLine(core::LineKind kind, core::LineBuffer<T>& line, const std::uint8_t* records,
                           T squared_tolerance) = 0;
  // Called in line order for each treated line, before its console lines are
  // shown: takes up the run's state after the lines before it, and may show
  // on the console what the run shows before the line's own lines. False
  // when the work took state from the lines before it that it could not
  // know: the line is then treated again from its points as read (the work
  // now knowing that state), and settled again.
  virtual bool Settle(platform::Console&) { return true; }
};

template <typename T>
class FilterProgram {
 public:
  virtual ~FilterProgram() = default;
  virtual FilterTexts Texts() const = 0;
  // The dialogue between the output base and the tolerance. An answer it
  // refuses goes through Console::RefuseAnswer.
  virtual void AskBeforeTolerance(platform::Console&, platform::FileSystem&) {}
  // The flag of the answer asked there, when there is one.
  virtual std::optional<AnswerFlag> FlagBeforeTolerance() const { return std::nullopt; }
  // A work for the lines, printing on console; threads tells how the
  // thinning of a long line may use the threads of the run.
  virtual std::unique_ptr<LineWork<T>> MakeLineWork(platform::Console& console,
                                                    const core::LineThreads& threads) = 0;
  // Before the pass over lines 1 ... lines for selected_code (-1: all): may
  // look at the lines the pass will treat and warn of what it foresees.
  virtual void BeforePass(platform::Console& /*warnings*/, core::LineDataBase<T>& /*input*/,
                          std::int64_t /*lines*/, float /*selected_code*/) {}
};

// The environment variable that sets the number of threads of a run.
constexpr char kThreadsVariable[] = "LINE_THINNING_THREADS";
constexpr int kMostThreads = 256;

// The threads of a run from the variable's value: a whole number from 1 up;
// unset or empty, all the cores the process may run on. Any other value stops
// the run.
int ThreadCount(const std::optional<std::string>& setting);

struct RunSettings {
  // 1: the lines are read, thinned and written one after the other on the
  // calling thread. More: reading, the work on each line and writing run as
  // stages, the work on that many threads, except for bases of fewer than
  // kThreadedPoints points, which are not worth the threads. A count above
  // the cores the process may use keeps that many lines in flight, but runs
  // them on no more threads than there are such cores.
  int threads = 1;
  // False: an existing output base is refused ("OUT exists: give --overwrite
  // to replace it"), as a run given its answers by flags asks.
  bool replace_existing_output = true;
};
constexpr std::int64_t kThreadedPoints = 50000;

// How a session that finished went, beyond its output base, which is in
// place.
struct RunOutcome {
  // The input base is damaged: its files end short of what its header or
  // its lines claim (lines missing, lines cut or not read).
  bool damaged_input = false;
  // Lines written as read, or a code that selected no line.
  bool warnings = false;
};

// Runs one whole filter session. Failures stop it with platform::RunFailure.
template <typename T>
RunOutcome RunFilter(platform::Console& console, platform::FileSystem& files, FilterProgram<T>& program,
                     const RunSettings& settings = {});

// The exit statuses of a session that finished with its output base in
// place, when its answers were not typed at a terminal (piped in, or given
// as flags), but for 0: a clean run.
constexpr int kDamagedInputStatus = 3;  // RunOutcome::damaged_input
constexpr int kWarningsStatus = 4;      // RunOutcome::warnings, the input whole

// The line printed when a line's range runs past what can be read: past the
// end of the point file, or past the last record number a single holds.
std::string CutLineMessage(float line, const core::LinePointsRead& read);

// The two lines of the console's report of a failure that stops the run.
std::string FailureReport(const std::string& failure);

// What the command line asks of a run.
struct RunRequest {
  std::optional<int> threads;                 // given as a flag: wins over the variable
  std::optional<std::string> thread_setting;  // the value of kThreadsVariable
  bool replace_existing_output = true;
};

// RunFilter with the console's report of a failure on standard error; the
// exit status of the program: 0 after a normal finish (or
// kDamagedInputStatus, kWarningsStatus), 1 after a failure.
template <typename T>
int RunFilterMain(platform::Console& console, platform::FileSystem& files, FilterProgram<T>& program,
                  const RunRequest& request);

// The version of both programs, as the title screen shows it; the project's
// version in CMake.
constexpr std::string_view kVersionNumber = build_info::kVersion;
constexpr std::string_view kReleaseName = "47-310K";

}  // namespace frame
