#pragma once

// The pass over the lines of the input base for one selected code: each line
// is read (its index record and point records), worked on (decoded, treated
// by the program, encoded) and written, and the counter on row 25 shows its
// number. On one thread the three steps follow each other line by line. With
// threads they run as the stages of a pipeline: reading and writing in line
// order, the work on all threads, a bounded number of lines in flight. A
// line's console lines are recorded where its work runs and shown when it is
// written, and a failure is raised in line order where it happened, so the
// console, the output base and the report are those of one thread.

#include <tbb/parallel_pipeline.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "core/line_data_base.h"
#include "core/line_kind.h"
#include "core/line_records.h"
#include "frame/filter_frame.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/recording_console.h"

namespace frame {

// One line in flight, and the work that treats it. A slot serves one line
// after the other.
template <typename T>
struct LineSlot {
  float number = 0;  // the line number I
  core::LineIndexRecord record;
  bool of_selected_code = false;
  bool selected = false;  // of the selected code, with positive point numbers: written
  core::LineKind kind = core::LineKind::kCopied;
  core::LinePointsRead read;
  std::vector<std::uint8_t> records_read;  // the point records as read
  core::LineBuffer<T> line;
  std::vector<std::uint8_t> records_out;  // the points to write, encoded
  bool encoded = true;                    // false: a value MBF cannot hold
  std::exception_ptr read_failure;        // raised before the line is shown
  std::exception_ptr work_failure;        // raised after its console lines
  typename LineWork<T>::Result result = LineWork<T>::Result::kTreated;
  platform::RecordingConsole console;
  std::unique_ptr<LineWork<T>> work;
};

// Lines written as read that the summary names.
constexpr std::size_t kWrittenAsReadNamed = 5;

// What the passes of a run did, counted as the lines are written.
struct PassCounts {
  // Of the selected codes, as often as selected, but for those not read.
  std::int64_t lines_read = 0;
  std::int64_t points_read = 0;     // of those lines
  std::int64_t lines_cut = 0;       // read up to the end of the point file, or the last record number
  std::int64_t lines_not_read = 0;  // their range lies wholly past the end of the point file
  // Not LineWork::Result::kTreated, and the numbers of the first of them,
  // as written.
  std::int64_t lines_written_as_read = 0;
  std::vector<float> written_as_read;
  // In this pass: lines of the selected code, and those written as read for
  // LineWork::Result::kNotHolding.
  std::int64_t lines_of_code = 0;
  std::int64_t lines_not_holding = 0;
};

// What a pass works with.
template <typename T>
struct Pass {
  core::LineDataBase<T>& input;
  core::LineWriter<T>& writer;
  platform::Console& console;
  float selected_code;
  T squared_tolerance;
  std::int64_t lines;  // lines 1 ... lines are visited
  PassCounts& counts;
  bool counter = true;  // the line number shown on row 25
};

// Reading: index record I and, for a line to be written, its point records.
template <typename T>
void ReadLine(const Pass<T>& pass, LineSlot<T>& slot, std::int64_t number) {
  slot.number = static_cast<float>(number);
  slot.read_failure = nullptr;
  slot.work_failure = nullptr;
  slot.record = pass.input.ReadLineIndex(slot.number);
  slot.of_selected_code = SelectsCode(pass.selected_code, slot.record.LineCode);
  slot.selected =
      slot.of_selected_code && core::ClassifyPointRange(slot.record) != core::LineState::kNonPositive;
  if (!slot.selected) return;
  slot.kind = core::KindOfCode(slot.record.LineCode);
  slot.read = pass.input.ReadLinePointRecords(slot.record, slot.records_read);
}

// The work: the points decoded, treated by the program for a line of a
// whole-line or piece code, and encoded.
template <typename T>
void WorkOnLine(const Pass<T>& pass, LineSlot<T>& slot) {
  if (!slot.selected) return;
  slot.console.Clear();
  const auto decode = [&slot] {
    core::LineDataBase<T>::DecodePointRecords(slot.records_read.data(), slot.read.count, slot.line.first,
                                              slot.line.second);
    slot.line.count = slot.read.count;
  };
  decode();
  slot.result = LineWork<T>::Result::kTreated;
  if (slot.kind != core::LineKind::kCopied) {
    slot.result =
        slot.work->TreatLine(slot.kind, slot.line, slot.records_read.data(), pass.squared_tolerance);
    if (slot.result != LineWork<T>::Result::kTreated) decode();
  }
  slot.records_out.resize(static_cast<std::size_t>(slot.line.count) *
                          core::LineDataBase<T>::kPointRecordLength);
  slot.encoded = core::LineDataBase<T>::EncodePointRecords(slot.line.first.data(), slot.line.second.data(),
                                                           slot.line.count, slot.records_out.data());
}

// Writing, in line order: the console lines of the line, the line itself and
// the counter.
template <typename T>
void WriteLine(const Pass<T>& pass, LineSlot<T>& slot) {
  if (slot.read_failure) std::rethrow_exception(slot.read_failure);
  PassCounts& counts = pass.counts;
  const bool not_read = slot.selected && slot.read.cut && slot.read.count == 0;
  if (slot.of_selected_code) {
    ++counts.lines_of_code;
    if (!not_read) ++counts.lines_read;
  }
  if (slot.selected) {
    platform::Console& warnings = pass.console.Warnings();
    if (slot.read.cut) {
      warnings.PrintLine(CutLineMessage(slot.number, slot.read));
      ++(not_read ? counts.lines_not_read : counts.lines_cut);
    }
    if (slot.kind != core::LineKind::kCopied && !slot.work_failure) {
      while (!slot.work->Settle(pass.console)) WorkOnLine(pass, slot);
    }
    slot.console.ShowOn(warnings);
    if (slot.work_failure) std::rethrow_exception(slot.work_failure);
    pass.writer.WriteLineRecords(slot.records_out.data(), slot.line.count, slot.encoded, slot.record);
    counts.points_read += slot.read.count;
    if (slot.kind != core::LineKind::kCopied && slot.result != LineWork<T>::Result::kTreated) {
      if (counts.written_as_read.size() < kWrittenAsReadNamed) counts.written_as_read.push_back(slot.number);
      ++counts.lines_written_as_read;
      if (slot.result == LineWork<T>::Result::kNotHolding) ++counts.lines_not_holding;
    }
  }
  if (pass.counter) {
    pass.console.MoveCursor(25, 1);
    pass.console.PrintNumber(slot.number);
  }
}

// The failures that stop a run, kept to be raised in line order.
template <typename Step>
std::exception_ptr Caught(Step step) {
  try {
    step();
  } catch (const platform::RunFailure&) {
    return std::current_exception();
  } catch (const std::bad_alloc&) {
    return std::current_exception();
  }
  return nullptr;
}

// One line after the other, with the first slot.
template <typename T>
void RunPassInOrder(const Pass<T>& pass, LineSlot<T>& slot) {
  for (std::int64_t number = 1; number <= pass.lines; ++number) {
    ReadLine(pass, slot, number);
    slot.work_failure = Caught([&] { WorkOnLine(pass, slot); });
    WriteLine(pass, slot);
  }
}

// The stages of a pipeline, as many lines in flight as there are slots; the
// slots are taken in turn, as the lines leave the pipeline in order. Call it
// within the task arena of the run.
template <typename T>
void RunPassInStages(const Pass<T>& pass, std::vector<std::unique_ptr<LineSlot<T>>>& slots) {
  std::int64_t next = 1;
  std::size_t next_slot = 0;
  bool failed = false;
  tbb::parallel_pipeline(
      slots.size(),
      tbb::make_filter<void, LineSlot<T>*>(tbb::filter_mode::serial_in_order,
                                           [&](tbb::flow_control& control) -> LineSlot<T>* {
                                             if (failed || next > pass.lines) {
                                               control.stop();
                                               return nullptr;
                                             }
                                             LineSlot<T>* slot = slots[next_slot].get();
                                             next_slot = (next_slot + 1) % slots.size();
                                             // A line that cannot be read stops the reading; its failure is
                                             // raised when the lines before it are written.
                                             slot->read_failure =
                                                 Caught([&] { ReadLine(pass, *slot, next); });
                                             failed = slot->read_failure != nullptr;
                                             ++next;
                                             return slot;
                                           }) &
          tbb::make_filter<LineSlot<T>*, LineSlot<T>*>(tbb::filter_mode::parallel,
                                                       [&](LineSlot<T>* slot) {
                                                         if (!slot->read_failure) {
                                                           slot->work_failure =
                                                               Caught([&] { WorkOnLine(pass, *slot); });
                                                         }
                                                         return slot;
                                                       }) &
          tbb::make_filter<LineSlot<T>*, void>(tbb::filter_mode::serial_in_order,
                                               [&](LineSlot<T>* slot) { WriteLine(pass, *slot); }));
}

}  // namespace frame
