/*
 * Runs a filter session from the first prompt to the exit status. RunFilter asks for the two bases
 * and the tolerance, opens the input and then the output, and makes one pass over the input lines
 * for each code entered, either in order or in stages over a fixed set of line slots. All passes
 * share one writer and one set of counts, so their lines gather in a single output base, whose
 * headers are written only after the last pass. RunFilterMain catches the failures it knows and
 * turns them into a report on standard error and status 1.
 */
#include "frame/filter_frame.h"

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include "core/base_kind.h"
#include "core/line_data_base.h"
#include "frame/line_pass.h"
#include "platform/failure.h"
#include "platform/interruption.h"
#include "platform/quoted_text.h"

namespace frame {
namespace {

const std::string kVersion = "    Version " + std::string(kVersionNumber);
const std::string kRelease = " Release " + std::string(kReleaseName);
constexpr std::string_view kFirstCredit = "Written by the line data base thinning team";
constexpr std::string_view kSecondCredit = "Published as free software";
constexpr std::string_view kDisclaimer = "     DISCLAIMER          ";
// ShowTitleScreen loops over exactly three rows of this array, so a row added or removed here
// needs its loop bound changed too.
constexpr std::string_view kDisclaimerText[] = {
    "Although program tests have been made, no guarantee (expressed",
    "or implied) is made by the author regarding program correctness,",
    "accuracy, or proper execution on all computer systems.",
};
constexpr std::string_view kTolerancePrompt = "ENTER TOLERANCE: ";
// The two special answers named here are tested as numbers in RunFilter: 0 ends the loop before a
// pass, -1 ends it after one pass.
constexpr std::string_view kCodePrompt = "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ";
constexpr std::string_view kSameBase = "THE OUTPUT DATA BASE MUST NOT BE THE INPUT DATA BASE";
constexpr std::string_view kNotChanged = "THE OUTPUT DATA BASE WAS NOT CHANGED";
constexpr std::string_view kInUse = "THE OUTPUT DATA BASE IS BEING WRITTEN BY ANOTHER RUN";
constexpr std::string_view kNoIndex = "THE OUTPUT DATA BASE HAS NO INDEX FILE";
constexpr std::string_view kInterrupted = "INTERRUPTED";
constexpr std::string_view kInputNotFound = "INPUT DATA BASE NOT FOUND: ";
constexpr int kTitlePauseMilliseconds = 1000;
// Lines in flight for each thread: enough that the threads go on with the
// lines after a long one while it is thinned, which is written first.
constexpr int kLinesInFlightPerThread = 2;

// Places each text by row and column on a cleared screen, then clears it again after the pause, so
// the dialogue starts on an empty screen. RunFilter calls it only when the console shows the
// dialogue.
void ShowTitleScreen(platform::Console& console, std::string_view title) {
  console.ClearScreen();
  const auto line_at = [&console](int row, int column, std::string_view text) {
    console.MoveCursor(row, column);
    console.PrintLine(text);
  };
  line_at(4, 29, title);
  line_at(6, 29, kVersion);
  line_at(8, 29, kRelease);
  line_at(11, 22, kFirstCredit);
  line_at(12, 29, kSecondCredit);
  line_at(15, 29, kDisclaimer);
  for (int i = 0; i < 3; ++i) {
    console.MoveCursor(17 + i, 10);
    console.Print(kDisclaimerText[i]);
  }
  console.PauseOrKey(kTitlePauseMilliseconds);
  console.ClearScreen();
}

// True when the output base would write to a file of the input base.
bool SameBase(platform::FileSystem& files, const std::string& input, const std::string& output) {
  // All four pairings are tried, not only index with index and points with points: an output index
  // that is the input's point file would do as much harm. The question is put about files, not by
  // comparing the two names.
  for (const char* in : {".NDX", ".LSF"}) {
    for (const char* out : {".NDX", ".LSF"}) {
      if (files.SameFile(input + in, output + out)) return true;
    }
  }
  return false;
}

// True when the files of the base say plainly that it is of the other
// variant than the program's.
template <typename T>
bool OfTheOtherVariant(platform::FileSystem& files, const std::string& base_name) {
  // A program whose T stores latitude first works on map bases, so the other variant is the
  // drawing one, and the reverse. Only a base told to be exactly that variant is refused; any
  // other finding lets the name through.
  constexpr core::BaseVariant kOther =
      core::kStoresLatitudeFirst<T> ? core::BaseVariant::kDrawing : core::BaseVariant::kMap;
  return core::TellVariantOfBase(files, base_name).variant == kOther;
}

// What is missing of the base named by the answer: the answer when neither
// file is there, the one file missing, or nothing.
std::string MissingOfBase(platform::FileSystem& files, const std::string& answer,
                          const std::string& base_name) {
  using Kind = platform::FileStatus::Kind;
  const bool index = files.Status(base_name + ".NDX").kind != Kind::kMissing;
  const bool points = files.Status(base_name + ".LSF").kind != Kind::kMissing;
  // With both files absent the answer is given back as it was typed, not the name derived from it,
  // so the refusal quotes what the user entered. With one file absent, that file's full name is
  // returned. An empty result means that both are there.
  if (!index && !points) return answer;
  if (!index) return base_name + ".NDX";
  if (!points) return base_name + ".LSF";
  return "";
}

// The input base, asked until it names an existing base of the program's
// variant. Nothing is created for a name that names none.
template <typename T>
std::string AskInputBase(platform::Console& console, platform::FileSystem& files, const FilterTexts& texts) {
  // The base files are looked for before the variant is asked, since the variant is told from
  // those files. What is returned is the name BaseNamed made of the answer, which can differ from
  // the answer itself, and the rest of the session uses that name.
  for (;;) {
    const std::string answer = console.ReadText(texts.input_prompt);
    const std::string name = core::BaseNamed(files, answer);
    const std::string missing = MissingOfBase(files, answer, name);
    if (!missing.empty()) {
      console.RefuseAnswer(texts.input_prompt, answer,
                           {std::string(kInputNotFound) + platform::QuotedText(missing)});
    } else if (OfTheOtherVariant<T>(files, name)) {
      console.RefuseAnswer(texts.input_prompt, answer,
                           {platform::QuotedText(name) + " " + std::string(texts.other_variant)});
    } else {
      return name;
    }
  }
}

// The output base, asked until it is not the input base and not an existing
// base of the other variant.
template <typename T>
std::string AskOutputBase(platform::Console& console, platform::FileSystem& files, const FilterTexts& texts,
                          const std::string& input_name) {
  // Unlike the input name, the answer is used as typed, without BaseNamed. It need not exist yet.
  // Whether an existing base may be replaced is not decided here but in RunFilter, once this loop
  // has accepted the name.
  for (;;) {
    const std::string name = console.ReadText(texts.output_prompt);
    // Filtering a base onto itself would destroy it.
    if (SameBase(files, input_name, name)) {
      console.RefuseAnswer(texts.output_prompt, name, {kSameBase});
    } else if (OfTheOtherVariant<T>(files, name)) {
      console.RefuseAnswer(texts.output_prompt, name,
                           {platform::QuotedText(name) + " " + std::string(texts.other_variant)});
    } else {
      return name;
    }
  }
}

// The lines and points the passes read and wrote.
void ShowCounts(platform::Console& console, const PassCounts& counts, float lines_written,
                std::int64_t points_written) {
  console.PrintNumber(static_cast<double>(counts.lines_read));
  console.Print("LINES READ,");
  console.PrintNumber(lines_written);
  console.PrintLine("LINES WRITTEN");
  console.PrintNumber(static_cast<double>(counts.points_read));
  console.Print("POINTS READ,");
  console.PrintNumber(static_cast<double>(points_written));
  // With no points read there is no share to work out, and the division below would be by zero, so
  // the line ends without a percentage.
  if (counts.points_read == 0) {
    console.PrintLine("POINTS WRITTEN");
    return;
  }
  char share[32];
  // The share is rounded to one decimal: 50 points written of 200 read gives "25.0%".
  std::snprintf(share, sizeof share, "%.1f%%",
                100.0 * static_cast<double>(points_written) / static_cast<double>(counts.points_read));
  console.PrintLine("POINTS WRITTEN, " + std::string(share) + " KEPT");
}

constexpr std::string_view kDamaged = "THE INPUT DATA BASE IS DAMAGED: ";

// The lines that say where the input base's files end short, as warnings.
// Before the first pass they also count the lines that run past the end of
// the point file; at the finish the counts of the passes tell those.
void ShowDamage(platform::Console& warnings, const core::BaseDamage& damage, bool before_passes) {
  // The tests are independent of each other, so a base damaged in several ways gets a line for
  // each. In the two "cut" numbers 0 means that no record was cut.
  if (damage.index_header_cut) {
    warnings.PrintLine(std::string(kDamaged) + "ITS INDEX FILE ENDS BEFORE THE END OF ITS HEADER");
  }
  if (damage.LinesMissing()) {
    warnings.PrintLine(std::string(kDamaged) + "ITS INDEX HEADER CLAIMS " +
                       platform::NumberDigits(damage.line_count) +
                       " LINES, ITS INDEX FILE HOLDS THE RECORDS OF " +
                       platform::NumberDigits(static_cast<double>(damage.line_records_present)));
  }
  if (damage.line_record_cut > 0) {
    warnings.PrintLine(std::string(kDamaged) + "ITS INDEX FILE ENDS INSIDE THE RECORD OF LINE " +
                       platform::NumberDigits(static_cast<double>(damage.line_record_cut)));
  }
  if (damage.leading_point_records_cut) {
    warnings.PrintLine(std::string(kDamaged) +
                       "ITS POINT FILE ENDS BEFORE THE END OF ITS HEADER BLOCK AND CONTROL POINTS");
  }
  if (damage.point_record_cut > 0) {
    warnings.PrintLine(std::string(kDamaged) + "ITS POINT FILE ENDS INSIDE POINT RECORD " +
                       platform::NumberDigits(static_cast<double>(damage.point_record_cut)));
  }
  if (before_passes && damage.lines_past_points > 0) {
    warnings.PrintLine(
        std::string(kDamaged) + platform::NumberDigits(static_cast<double>(damage.lines_past_points)) +
        " LINES RUN PAST THE END OF ITS POINT FILE, WHICH HOLDS " +
        platform::NumberDigits(static_cast<double>(damage.point_records_present)) + " POINT RECORDS");
  }
}

// The summary at the finish: what the passes read and wrote, then, as
// warnings, what the input base lacked and the lines written as read.
void ShowSummary(platform::Console& console, const PassCounts& counts, const core::BaseDamage& damage,
                 float lines_written, std::int64_t points_written) {
  ShowCounts(console, counts, lines_written, points_written);
  platform::Console& warnings = console.Warnings();
  // Both counts are printed when either is above zero, so one of them may show as 0.
  if (counts.lines_cut > 0 || counts.lines_not_read > 0) {
    warnings.PrintNumber(static_cast<double>(counts.lines_cut));
    warnings.Print("LINES CUT,");
    warnings.PrintNumber(static_cast<double>(counts.lines_not_read));
    warnings.PrintLine("LINES NOT READ: THEIR RANGES RUN PAST THE LAST POINT RECORD");
  }
  if (counts.lines_written_as_read > 0) {
    std::string named;
    for (const float line : counts.written_as_read) {
      named += (named.empty() ? "" : ", ") + platform::NumberDigits(line);
    }
    // The list of line numbers can be shorter than the count of such lines; the trailing dots then
    // tell the reader that the names are not complete, while the number printed in front still is.
    if (counts.lines_written_as_read > static_cast<std::int64_t>(counts.written_as_read.size()))
      named += ", ...";
    warnings.PrintNumber(static_cast<double>(counts.lines_written_as_read));
    warnings.PrintLine("LINES WRITTEN AS READ, UNTHINNED: " + named);
  }
  ShowDamage(warnings, damage, false);
}

// The size of T picks the console call at compile time, so the answer is read in the precision the
// filter computes in, with no conversion between single and double afterwards.
template <typename T>
T ReadTolerance(platform::Console& console) {
  if constexpr (sizeof(T) == sizeof(float)) {
    return console.ReadSingle(kTolerancePrompt);
  } else {
    return console.ReadDouble(kTolerancePrompt);
  }
}

// Writes a whole number in plain digits without an exponent or decimals, as in "16777216".
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

std::string CutLineMessage(float line, const core::LinePointsRead& read) {
  if (read.last_record_read == 0) {
    return "LINE " + NumberText(line) + " NOT READ: ITS RANGE LIES PAST THE END OF THE POINT FILE";
  }
  const std::string cut = "LINE " + NumberText(line) + " CUT AFTER POINT RECORD " +
                          NumberText(static_cast<double>(read.last_record_read));
  if (read.at_record_limit) return cut + ": ITS RANGE RUNS PAST 16777216, THE LIMIT OF RECORD NUMBERS";
  return cut + ": ITS RANGE RUNS PAST THE END OF THE POINT FILE";
}

int ThreadCount(const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) return tbb::info::default_concurrency();
  int threads = 0;
  for (const char digit : *setting) {
    // The size is tested before the next digit is taken in, so a long string of digits cannot
    // overflow: "300000" goes 3, 30, 300 and stops at the fourth digit. Signs, blanks and letters
    // stop it as well. Stopping sets 0, which the range test below refuses, so "12a" is not taken
    // as 12.
    if (digit < '0' || digit > '9' || threads > kMostThreads) {
      threads = 0;
      break;
    }
    threads = threads * 10 + (digit - '0');
  }
  // Catches what the loop lets through: "0", and numbers such as "257" that pass the limit with
  // their last digit.
  if (threads < 1 || threads > kMostThreads) {
    throw platform::RunFailure(std::string("Bad thread count in ") + kThreadsVariable + ": " + *setting +
                               " (a whole number from 1 to " + std::to_string(kMostThreads) + ")");
  }
  return threads;
}

// For failures that leave the output base as it was. The reports for a base in use and for a
// failed placing are put together in RunFilterMain, because this second line is not used for them.
std::string FailureReport(const std::string& failure) {
  return failure + "\n" + std::string(kNotChanged) + "\n";
}

// The order matters: all answers but the codes are taken before a base is opened, and the output
// is opened only once the input's headers have been read. A failure at any step leaves by
// exception, past the closing steps at the end.
template <typename T>
RunOutcome RunFilter(platform::Console& console, platform::FileSystem& files, FilterProgram<T>& program,
                     const RunSettings& settings) {
  const FilterTexts texts = program.Texts();
  const bool dialogue = console.ShowsDialogue();
  if (dialogue) ShowTitleScreen(console, texts.title);

  const std::string input_name = AskInputBase<T>(console, files, texts);
  const std::string output_name = AskOutputBase<T>(console, files, texts, input_name);
  // Either file alone is enough to count as an existing output. The refusal comes before the
  // tolerance is asked and before anything is opened.
  if (!settings.replace_existing_output &&
      (files.Status(output_name + ".NDX").Exists() || files.Status(output_name + ".LSF").Exists())) {
    throw platform::RunFailure(output_name + " exists: give --overwrite to replace it");
  }
  program.AskBeforeTolerance(console, files);
  const T tolerance = ReadTolerance<T>(console);
  // Squared once here; the passes and the work on each line are given only the square, so a
  // tolerance of 0.5 reaches them as 0.25.
  const T squared_tolerance = tolerance * tolerance;

  core::LineDataBase<T> input(files, input_name, core::LineDataBase<T>::Use::kInput);
  const core::BaseHeaders<T> headers = input.ReadBaseHeaders();
  core::LineDataBase<T> output(files, output_name, core::LineDataBase<T>::Use::kOutput);
  core::LineWriter<T> writer(output);
  // Said before the first pass: the pass reads what is there.
  const core::BaseDamage damage = input.Damage(headers.LineCount);
  ShowDamage(console.Warnings(), damage, true);
  if (dialogue) console.MoveCursor(24, 1);

  // The passes run to this number, not to the count the header claims, which ShowDamage may just
  // have reported as more than the index file holds.
  const std::int64_t lines = input.LinesToVisit(headers.LineCount);
  // The reserved records at the head of the point file are not points and are taken off first.
  // With 4 threads asked for, 50000 points run in stages and 49999 run in order.
  const bool threaded =
      settings.threads > 1 &&
      input.PointRecordsPresent() - static_cast<std::int64_t>(core::kReservedPointRecords) >= kThreadedPoints;
  std::optional<tbb::task_arena> arena;
  // oneTBB takes no more threads than the process has cores, and warns when
  // asked for more.
  if (threaded) arena.emplace(std::min(settings.threads, tbb::info::default_concurrency()));
  // Must be filled in before the loop below, which hands it to each work. Being declared ahead of
  // the slots, it also outlives them.
  core::LineThreads line_threads;
  line_threads.enabled = threaded;
  // The number of slots follows the threads asked for, not the cores: 8 threads on 4 cores give 16
  // slots worked by at most 4 threads. The in-order pass needs a single slot.
  std::vector<std::unique_ptr<LineSlot<T>>> slots(threaded ? kLinesInFlightPerThread * settings.threads : 1);
  for (std::unique_ptr<LineSlot<T>>& slot : slots) {
    // The slot has to exist before its work, which is made to print on that slot's own console and
    // not on the shared one. Slots and works are kept for all passes of the session, so a work may
    // meet lines of several codes.
    slot = std::make_unique<LineSlot<T>>();
    slot->work = program.MakeLineWork(slot->console, line_threads);
  }
  PassCounts counts;
  bool code_without_lines = false;
  for (;;) {
    // The end of the input counts as the answer 0, so piped answers that simply stop still lead to
    // a normal finish.
    const float selected_code = console.ReadSingleOrEnd(kCodePrompt).value_or(0.0f);
    if (selected_code == 0.0f) break;
    // Only these two counts belong to a single pass and start afresh; the others run on over all
    // passes for the summary.
    counts.lines_of_code = 0;
    counts.lines_not_holding = 0;
    program.BeforePass(console.Warnings(), input, lines, selected_code);
    const Pass<T> pass{input, writer, console, selected_code, squared_tolerance, lines, counts, dialogue};
    if (threaded) {
      // execute returns only when the pass is over, so the counts can be read straight after it.
      // Work started inside stays within the arena's thread limit.
      arena->execute([&] { RunPassInStages(pass, slots); });
    } else {
      RunPassInOrder(pass, *slots.front());
    }
    if (dialogue) console.EndLine();
    if (counts.lines_not_holding > 0) {
      console.Warnings().PrintNumber(static_cast<double>(counts.lines_not_holding));
      console.Warnings().PrintLine(texts.not_holding);
    }
    // After a pass over all lines there is nothing left to select. Leaving here also means that -1
    // on a base without lines brings no warning about a code that selects no line.
    if (selected_code == -1.0f) break;
    // A mistyped code, or a base without such lines: the pass wrote nothing.
    if (counts.lines_of_code == 0) {
      console.Warnings().PrintLine("CODE " + platform::NumberDigits(selected_code) + " SELECTS NO LINE");
      code_without_lines = true;
    }
  }

  // Reached only when no pass has thrown. An answer of 0 at the first code prompt also comes here,
  // so the headers are written and the output closed even without a pass.
  writer.WriteHeaders(headers);
  output.Close();
  input.Close();
  // The points written are the records the writer used less the reserved ones, which hold no
  // points of lines.
  ShowSummary(console, counts, damage, writer.LinesWritten(),
              static_cast<std::int64_t>(writer.PointRecordsUsed() - core::kReservedPointRecords));
  console.Flush();
  RunOutcome outcome;
  // Joins what was found in the files before the passes with what the passes met in the lines they
  // read.
  outcome.damaged_input = damage.Any() || counts.lines_cut > 0 || counts.lines_not_read > 0;
  outcome.warnings = counts.lines_written_as_read > 0 || code_without_lines;
  return outcome;
}

template <typename T>
int RunFilterMain(platform::Console& console, platform::FileSystem& files, FilterProgram<T>& program,
                  const RunRequest& request) {
  // Set up before anything else, so that an interruption during the dialogue already has its text.
  platform::EndRunOnInterruption(std::string(kInterrupted) + "\n" + std::string(kNotChanged) + "\n");
  std::string report;
  try {
    // A thread count given as a flag means the variable is not even looked at, so a bad value in
    // it does no harm then. The call sits inside the try so that its failure is reported like the
    // others.
    const int threads = request.threads ? *request.threads : ThreadCount(request.thread_setting);
    const RunOutcome outcome =
        RunFilter(console, files, program, RunSettings{threads, request.replace_existing_output});
    // At a terminal the user has seen it all.
    if (console.AnswersTyped()) return 0;
    // Damage outranks warnings: a run with both ends with kDamagedInputStatus.
    if (outcome.damaged_input) return kDamagedInputStatus;
    return outcome.warnings ? kWarningsStatus : 0;
  } catch (const platform::FileInUse&) {
    // The other run's files are left alone: nothing was written.
    report = std::string(kInUse) + "\n";
  } catch (const platform::PlacingFailure& failure) {
    // Does not say that the output was left unchanged, but that it has no index file.
    report = std::string(failure.what()) + "\n" + std::string(kNoIndex) + "\n";
  } catch (const platform::RunFailure& failure) {
    report = FailureReport(failure.what());
  } catch (const std::bad_alloc&) {
    report = FailureReport("Out of memory");
  }
  // The report is printed after the handlers, when the session's bases and slots are already gone.
  // The console is flushed first, so that its own text comes out ahead of the report.
  if (console.ShowsDialogue()) console.EndLine();
  console.Flush();
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  return 1;
}

// The header only declares these templates, so the two types in use are instantiated here. A
// filter on another type would need its own pair of lines, or it would not link.
template RunOutcome RunFilter<float>(platform::Console&, platform::FileSystem&, FilterProgram<float>&,
                                     const RunSettings&);
template RunOutcome RunFilter<double>(platform::Console&, platform::FileSystem&, FilterProgram<double>&,
                                      const RunSettings&);
template int RunFilterMain<float>(platform::Console&, platform::FileSystem&, FilterProgram<float>&,
                                  const RunRequest&);
template int RunFilterMain<double>(platform::Console&, platform::FileSystem&, FilterProgram<double>&,
                                   const RunRequest&);

}  // namespace frame
