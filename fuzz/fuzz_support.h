#pragma once

// What the filter fuzz targets share: taking a base and choices from the
// fuzzer's bytes, one whole filter run in memory, and the checks that hold
// after every run, whatever the input base held.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/mbf.h"
#include "frame/filter_frame.h"
#include "platform/failure.h"
#include "platform/memory_console.h"
#include "platform/memory_files.h"

namespace fuzz_support {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

#define FUZZ_CHECK(condition)                           \
  do {                                                  \
    if (!(condition)) ::fuzz_support::Fail(#condition); \
  } while (false)

// Reads the fuzzer's bytes front to back; past the end every byte is 0.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::size_t Word() {
    const std::size_t low = Byte();
    return low | (static_cast<std::size_t>(Byte()) << 8);
  }
  Bytes Take(std::size_t count) {
    const std::size_t n = position_ < size_ ? std::min(count, size_ - position_) : 0;
    Bytes bytes(data_ + position_, data_ + position_ + n);
    position_ += n;
    return bytes;
  }
  Bytes Rest() { return Take(size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// The input base: a 16-bit length, that many bytes of index file, and the
// rest as the point file.
struct InputBase {
  Bytes index;
  Bytes points;
};

inline InputBase TakeBase(ByteSource& source) {
  InputBase base;
  base.index = source.Take(source.Word());
  base.points = source.Rest();
  return base;
}

// The replies after the dialogue's names: tolerance, then codes. When the
// codes run out the code prompt meets the end of input (the finish). Some
// dialogues give the output a small disk.
struct Dialogue {
  const char* tolerance;
  std::vector<const char*> codes;
  bool small_disk = false;
};

inline const std::vector<Dialogue>& Dialogues() {
  static const std::vector<Dialogue> dialogues = {
      {"0.5", {"-1"}},          {"0", {"-1"}},
      {"3", {"5", "450", "0"}}, {"1e-3", {"450", "-1"}},
      {"1e30", {"-1"}},         {"-2", {"250", "1"}},
      {"1", {"-1"}, true},      {"x", {"2.5", "7", "0"}},  // a refused tolerance reply stops the run
  };
  return dialogues;
}

// Which codes a dialogue's passes can write; empty when all.
inline bool SelectsAll(const Dialogue& dialogue) {
  for (const char* code : dialogue.codes) {
    if (std::strcmp(code, "0") == 0) return false;
    if (std::strcmp(code, "-1") == 0) return true;
  }
  return false;
}

inline float SingleAt(const Bytes& bytes, std::size_t offset) {
  return core::MbfSingleToFloat(bytes.data() + offset);
}

// An output base written from empty files by a run that finished normally:
// a header record telling LineCount lines and PointRecordsUsed, line records
// allocated back to back from point record 6, the input's header block.
inline void CheckFinishedOutput(const Bytes& index, const Bytes& points, const Bytes& input_points,
                                std::size_t point_record_length, const Dialogue& dialogue) {
  FUZZ_CHECK(index.size() >= 20 && index.size() % 20 == 0);
  const float line_count = SingleAt(index, 0);
  FUZZ_CHECK(SingleAt(index, 4) == 5.0f);
  const float used = SingleAt(index, 8);
  FUZZ_CHECK(static_cast<double>(line_count) == static_cast<double>(index.size() / 20 - 1));
  float last = 5.0f;
  for (std::size_t record = 20; record < index.size(); record += 20) {
    const float first_point = SingleAt(index, record);
    const float last_point = SingleAt(index, record + 4);
    FUZZ_CHECK(first_point == last + 1.0f);
    FUZZ_CHECK(last_point >= last);
    if (!SelectsAll(dialogue)) {
      bool selected = false;
      const float code = SingleAt(index, record + 8);
      for (const char* reply : dialogue.codes) selected |= std::strtof(reply, nullptr) == code;
      FUZZ_CHECK(selected);
    }
    last = last_point;
  }
  FUZZ_CHECK(used == last);
  FUZZ_CHECK(static_cast<double>(points.size()) == static_cast<double>(used) * point_record_length);
  for (std::size_t i = 0; i < point_record_length; ++i) {
    const std::uint8_t expected = i < input_points.size() ? input_points[i] : 0;
    FUZZ_CHECK(points[i] == expected);
  }
}

// An output base of an earlier run, and what a run killed meanwhile left
// under the partial names: the output base is replaced whole, or stays.
inline const Bytes kOldIndex(60, 0x77);
inline const Bytes kOldPoints(72, 0x66);
inline const Bytes kDeadRunsPartial(24, 0x55);

// One whole filter run over the base with the dialogue; the replies before
// the tolerance are given by the caller. Checks what holds after any run.
template <typename T>
void RunAndCheck(frame::FilterProgram<T>& program, platform::MemoryConsole& console,
                 platform::MemoryFileSystem& files, const InputBase& base, const Dialogue& dialogue) {
  files.Put("IN.NDX", base.index);
  files.Put("IN.LSF", base.points);
  files.Put("OUT.NDX", kOldIndex);
  files.Put("OUT.LSF", kOldPoints);
  files.Put("OUT.LSF.partial", kDeadRunsPartial);
  if (dialogue.small_disk) {
    files.LimitTotalBytes(kOldIndex.size() + kOldPoints.size() + kDeadRunsPartial.size() + base.index.size() +
                          2 * base.points.size() / 3 + 64);
  }

  bool finished = false;
  try {
    frame::RunFilter(console, files, program);
    finished = true;
  } catch (const platform::RunFailure& failure) {
    FUZZ_CHECK(std::strlen(failure.what()) > 0);
  }

  // The input base is only read.
  FUZZ_CHECK(files.Get("IN.NDX") == base.index);
  FUZZ_CHECK(files.Get("IN.LSF") == base.points);
  // The stack of the thinning never runs out, whatever the line.
  FUZZ_CHECK(console.Output().find("INTERNAL ERROR") == std::string::npos);

  // No partial file of this run is left: the old base is replaced, or stays
  // as it was. A run refused before it opened the output base leaves the dead
  // run's partial file alone.
  std::vector<std::string> names = files.Names();
  if (!finished && files.Has("OUT.LSF.partial") && files.Get("OUT.LSF.partial") == kDeadRunsPartial) {
    names.erase(std::find(names.begin(), names.end(), "OUT.LSF.partial"));
  }
  FUZZ_CHECK((names == std::vector<std::string>{"IN.LSF", "IN.NDX", "OUT.LSF", "OUT.NDX"}) ||
             (names == std::vector<std::string>{"IN.LSF", "IN.NDX", "OUT.LSF", "OUT.NDX", "P.PRM"}));
  if (finished) {
    CheckFinishedOutput(files.Get("OUT.NDX"), files.Get("OUT.LSF"), base.points, 2 * core::Mbf<T>::kBytes,
                        dialogue);
  } else {
    FUZZ_CHECK(files.Get("OUT.NDX") == kOldIndex);
    FUZZ_CHECK(files.Get("OUT.LSF") == kOldPoints);
  }
}

inline std::vector<std::string> Replies(std::vector<std::string> names, const Dialogue& dialogue) {
  names.push_back(dialogue.tolerance);
  for (const char* code : dialogue.codes) names.push_back(code);
  return names;
}

}  // namespace fuzz_support
