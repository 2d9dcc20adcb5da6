#pragma once

// What the fuzz targets of linebase's readers share: one import on files in
// memory and the checks that hold after it, whatever the input held: it ends
// with a base or with linebase's own failure, whose message shows no control
// byte; it leaves no partial file; a base it writes is well formed, and its
// GeoJSON and CSV exports import as the same base, byte for byte.

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/mbf.h"
#include "fuzz/fuzz_support.h"
#include "linebase/formats/commands.h"
#include "platform/failure.h"
#include "platform/memory_files.h"

namespace linebase_fuzz {

using fuzz_support::Bytes;

// The import's options from a byte of the fuzzer's: the variant, and
// whether lines without a code take --code 7.
inline linebase::ImportOptions OptionsOf(std::uint8_t choice) {
  linebase::ImportOptions options;
  options.variant = (choice & 1) != 0 ? linebase::Variant::kMap : linebase::Variant::kDrawing;
  if ((choice & 2) != 0) options.code = 7.0f;
  options.overwrite = true;
  return options;
}

inline bool HoldsControlBytes(const std::string& message) {
  for (const char c : message) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Imports input into base; true when it wrote the base. Any failure is one
// of linebase's, and told in a message without control bytes.
inline bool ImportInto(platform::MemoryFileSystem& files, const std::string& input, const std::string& base,
                       const linebase::ImportOptions& options) {
  std::ostringstream out;
  std::ostringstream err;
  try {
    linebase::Import(files, input, base, options, out, err);
  } catch (const linebase::Failure& failure) {
    FUZZ_CHECK(std::strlen(failure.what()) > 0);
    FUZZ_CHECK(!HoldsControlBytes(failure.what()));
    return false;
  } catch (const platform::RunFailure& failure) {
    FUZZ_CHECK(std::strlen(failure.what()) > 0);
    return false;
  }
  return true;
}

inline float SingleAt(const Bytes& bytes, std::size_t offset) {
  return core::MbfSingleToFloat(bytes.data() + offset);
}

// A base as import writes it: LineCount line records allocated back to back
// from point record 6, PointRecordsUsed their end.
inline void CheckWrittenBase(const Bytes& index, const Bytes& points, std::size_t point_record_length) {
  FUZZ_CHECK(index.size() >= 20 && index.size() % 20 == 0);
  FUZZ_CHECK(static_cast<double>(SingleAt(index, 0)) == static_cast<double>(index.size() / 20 - 1));
  FUZZ_CHECK(SingleAt(index, 4) == 5.0f);
  float last = 5.0f;
  for (std::size_t record = 20; record < index.size(); record += 20) {
    FUZZ_CHECK(SingleAt(index, record) == last + 1.0f);
    FUZZ_CHECK(SingleAt(index, record + 4) >= last);
    last = SingleAt(index, record + 4);
  }
  FUZZ_CHECK(SingleAt(index, 8) == last);
  FUZZ_CHECK(static_cast<double>(points.size()) == static_cast<double>(last) * point_record_length);
}

// The names of the files but the input's.
inline std::vector<std::string> NamesBut(const platform::MemoryFileSystem& files, const std::string& input) {
  std::vector<std::string> names = files.Names();
  std::erase(names, input);
  return names;
}

// One import of input, and the checks of what it gives.
inline void ImportAndCheck(platform::MemoryFileSystem& files, const std::string& input,
                           const linebase::ImportOptions& options) {
  const bool written = ImportInto(files, input, "B", options);
  if (!written) {
    FUZZ_CHECK(NamesBut(files, input).empty());
    return;
  }
  FUZZ_CHECK((NamesBut(files, input) == std::vector<std::string>{"B.LSF", "B.NDX"}));
  const Bytes index = files.Get("B.NDX");
  const Bytes points = files.Get("B.LSF");
  CheckWrittenBase(index, points, options.variant == linebase::Variant::kMap ? 16 : 8);
  for (const char* exported : {"e.geojson", "e.csv"}) {
    std::ostringstream err;
    linebase::Export(files, "B", exported, std::nullopt, options.variant, err);
    // At most the warning of lines without points, a line each.
    std::istringstream warnings(err.str());
    for (std::string line; std::getline(warnings, line);) FUZZ_CHECK(!HoldsControlBytes(line));
    linebase::ImportOptions again = options;
    again.code.reset();
    FUZZ_CHECK(ImportInto(files, exported, "C", again));
    FUZZ_CHECK(files.Get("C.NDX") == index);
    FUZZ_CHECK(files.Get("C.LSF") == points);
    files.Remove(exported);
    files.Remove("C.NDX");
    files.Remove("C.LSF");
  }
}

}  // namespace linebase_fuzz
