#pragma once

// A complete new base written from lines that come one by one: points from
// record 6, lines numbered 1, 2, ... (core::LineWriter), the headers last.
// It is written into partial files that take the base's names only when
// complete (platform::FileReplacement), so a failed import leaves no half
// base and spoils no old one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/line_data_base.h"
#include "core/line_kind.h"
#include "core/map_position.h"
#include "linebase/bases/header_items.h"
#include "linebase/bases/input_base.h"
#include "linebase/bases/map_position_text.h"
#include "linebase/bases/text_files.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/record_file.h"

namespace linebase {

// What became of the geometries of several parts (MultiLineStrings,
// polygons) that came to BaseBuilder::AddPartsXY.
struct PartsReport {
  struct Count {
    std::int64_t geometries = 0;
    std::int64_t parts = 0;
  };
  Count lines;                    // of codes that are no piece codes: a line a part
  Count rings;                    // of piece codes: a line a geometry
  std::int64_t rings_closed = 0;  // parts of piece codes given their first point again at the end
};

template <typename T>
class BaseBuilder {
 public:
  BaseBuilder(platform::FileSystem& files, const std::string& given_name, bool overwrite)
      : files_(files), name_(OutputBaseName(given_name)) {
    for (const char* extension : {".NDX", ".LSF"}) {
      const std::string path = name_ + extension;
      if (!overwrite && files.Status(path).Exists()) {
        throw Failure(path + " exists; give --overwrite to replace the base " + name_);
      }
    }
    try {
      base_ = std::make_unique<core::LineDataBase<T>>(files, name_, core::LineDataBase<T>::Use::kOutput);
    } catch (const platform::FileFailure& failure) {
      throw Failure("cannot create the base " + name_ + ": " + failure.Reason());
    }
    writer_ = std::make_unique<core::LineWriter<T>>(*base_);
  }

  BaseBuilder(const BaseBuilder&) = delete;
  BaseBuilder& operator=(const BaseBuilder&) = delete;

  // Refuses a file of the input (named source) that is, after links, a file
  // of the base: the base would take its place.
  void RefuseWritingOver(const std::string& file, const std::string& source) const {
    for (const char* extension : {".NDX", ".LSF"}) {
      const std::string path = name_ + extension;
      if (files_.SameFile(path, file)) {
        throw Failure("cannot create the base " + name_ + ": " + path + " is " +
                      (file == source ? "the input " + source : file + ", a file of the input " + source));
      }
    }
  }

  core::BaseHeaders<T>& Headers() { return headers_; }
  const std::string& Name() const { return name_; }
  std::int64_t LinesWritten() const { return lines_; }
  std::int64_t PointsWritten() const {
    return static_cast<std::int64_t>(writer_->PointRecordsUsed() - core::kReservedPointRecords);
  }
  const PartsReport& Parts() const { return parts_; }

  // Which of the header block and the control points the source (or an
  // option) gave; the others stay zero.
  void NoteGiven(const HeaderGiven& given) {
    given_.header_block = given_.header_block || given.header_block;
    given_.control_points = given_.control_points || given.control_points;
  }
  const HeaderGiven& Given() const { return given_; }

  // The line field of the feature whose lines come next, none when it has
  // none (or one that is no finite number). When every line came with one, Finish puts the lines in its order
  // (those of one value in the order they came), and Reordered tells
  // whether that changed their order.
  void SetLineKey(std::optional<double> key) { key_ = key && std::isfinite(*key) ? key : std::nullopt; }
  bool Reordered() const { return reordered_; }

  // One line; where names it in messages ("feature 3", "row 17").
  void AddLine(const std::vector<T>& first, const std::vector<T>& second, float code, float aux1, float aux2,
               const std::string& where) {
    CheckFields(code, aux1, aux2, where);
    CheckPoints(first.data(), second.data(), first.size(), where);
    WriteLine(first, second, code, aux1, aux2, where);
  }

  // One line of count points given as x, y (longitude, latitude in a map
  // base).
  void AddLineXY(const T* x, const T* y, std::size_t count, float code, float aux1, float aux2,
                 const std::string& where) {
    ToStored(x, y, count);
    AddLine(first_, second_, code, aux1, aux2, where);
  }

  // The parts of one geometry (the lines of a MultiLineString, the rings of
  // polygons) given as x, y one after the other, part k ending before
  // ends[k]. A piece code makes them one line of closed rings in their order,
  // as the filters thin a piece-code line ring by ring: a part whose last
  // point is not its first (or that has one point) gets its first point
  // again at its end. Any other code makes a line of each part.
  void AddPartsXY(const T* x, const T* y, const std::vector<std::size_t>& ends, float code, float aux1,
                  float aux2, const std::string& where) {
    const auto part_where = [&](std::size_t k) { return where + ", part " + std::to_string(k + 1); };
    const bool rings = core::KindOfCode(code) == core::LineKind::kPieces;
    PartsReport::Count& count = rings ? parts_.rings : parts_.lines;
    ++count.geometries;
    count.parts += static_cast<std::int64_t>(ends.size());
    std::size_t start = 0;
    if (!rings) {
      for (std::size_t k = 0; k < ends.size(); ++k) {
        AddLineXY(x + start, y + start, ends[k] - start, code, aux1, aux2, part_where(k));
        start = ends[k];
      }
      return;
    }
    CheckFields(code, aux1, aux2, where);
    ring_first_.clear();
    ring_second_.clear();
    for (std::size_t k = 0; k < ends.size(); ++k) {
      const std::size_t points = ends[k] - start;
      ToStored(x + start, y + start, points);
      CheckPoints(first_.data(), second_.data(), points, part_where(k));
      ring_first_.insert(ring_first_.end(), first_.begin(), first_.end());
      ring_second_.insert(ring_second_.end(), second_.begin(), second_.end());
      if (points == 1 ||
          (points > 1 && (first_.back() != first_.front() || second_.back() != second_.front()))) {
        ring_first_.push_back(first_.front());
        ring_second_.push_back(second_.front());
        ++parts_.rings_closed;
      }
      start = ends[k];
    }
    WriteLine(ring_first_, ring_second_, code, aux1, aux2, where);
  }

  // One line of count points as point records of the base's variant, byte
  // for byte (as read from another base), with the code and auxiliary
  // values of record.
  void AddLineRecords(const std::uint8_t* records, std::int32_t count, const core::LineIndexRecord& record,
                      const std::string& where) {
    CheckFields(record.LineCode, record.Auxiliary1, record.Auxiliary2, where);
    core::LineIndexRecord written;
    written.LineCode = record.LineCode;
    written.Auxiliary1 = record.Auxiliary1;
    written.Auxiliary2 = record.Auxiliary2;
    written.FirstPoint = writer_->PointRecordsUsed() + 1.0f;
    try {
      writer_->WriteLineRecords(records, count, true, written);
    } catch (const platform::RunFailure& failure) {
      throw Failure(where + ": " + failure.what());
    }
    Written(count, written);
  }

  void Finish() {
    for (const auto& point : headers_.ControlPoints) {
      CheckCoordinate(point.first, "a control point", 0);
      CheckCoordinate(point.second, "a control point", 0);
    }
    try {
      if (keyed_ && !std::is_sorted(placed_.begin(), placed_.end(),
                                    [](const Placed& a, const Placed& b) { return a.key < b.key; })) {
        PutInKeyOrder();
      }
      writer_->WriteHeaders(headers_);
      base_->Close();
    } catch (const platform::RunFailure& failure) {
      throw Failure(failure.what());
    }
  }

 private:
  void ToStored(const T* x, const T* y, std::size_t count) {
    first_.resize(count);
    second_.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      const core::CoordinatePair<T> point = core::XYToStored<T>(x[k], y[k]);
      first_[k] = point.first;
      second_[k] = point.second;
    }
  }

  static void CheckFields(float code, float aux1, float aux2, const std::string& where) {
    CheckSingle(code, "code", where);
    CheckSingle(aux1, "aux1", where);
    CheckSingle(aux2, "aux2", where);
  }

  // Each point storable, and in a map base a position on the globe.
  static void CheckPoints(const T* first, const T* second, std::size_t count, const std::string& where) {
    for (std::size_t k = 0; k < count; ++k) {
      CheckCoordinate(first[k], where, k);
      CheckCoordinate(second[k], where, k);
      if constexpr (core::kStoresLatitudeFirst<T>) {
        const core::MapPositionFault fault = core::FaultOfMapPosition(first[k], second[k]);
        if (fault != core::MapPositionFault::kNone) {
          throw Failure(
              where + ", point " + std::to_string(k + 1) + ": " +
              MapPositionFaultText(fault, first[k], second[k]) +
              "; a map base holds latitude and longitude in degrees (x, y of a drawing go into a drawing "
              "base: --drawing)");
        }
      }
    }
  }

  void WriteLine(const std::vector<T>& first, const std::vector<T>& second, float code, float aux1,
                 float aux2, const std::string& where) {
    if (first.size() > static_cast<std::size_t>(INT32_MAX))
      throw Failure(where + ": too many points for one line");
    core::LineIndexRecord record;
    record.LineCode = code;
    record.Auxiliary1 = aux1;
    record.Auxiliary2 = aux2;
    const auto count = static_cast<std::int32_t>(first.size());
    record.FirstPoint = writer_->PointRecordsUsed() + 1.0f;
    try {
      writer_->WriteLine(first.data(), second.data(), count, record);
    } catch (const platform::RunFailure& failure) {
      throw Failure(where + ": " + failure.what());
    }
    Written(count, record);
  }

  // A line written: counted, and placed by its key while every line has one.
  void Written(std::int32_t count, const core::LineIndexRecord& record) {
    ++lines_;
    if (!key_) {
      keyed_ = false;
      placed_.clear();
    } else if (keyed_) {
      placed_.push_back({*key_, count, record});
    }
  }

  // The lines written again from point record 6 in the order of their keys:
  // the points as they came are copied aside into a partial file of their
  // own (removed at the end, as after a failure) and read back from there.
  // Its name is fixed, BASE.LSF.unordered.partial, under its own lock beside
  // the base's partial files, so that what a run that was killed left is
  // taken over by the next import into the base.
  void PutInKeyOrder() {
    constexpr std::size_t kRecordLength = core::LineDataBase<T>::kPointRecordLength;
    constexpr float kChunkRecords = 65536.0f;
    platform::FileReplacement aside_files(files_);
    platform::RecordFile aside(aside_files.Add(name_ + ".LSF.unordered"), kRecordLength);
    std::vector<std::uint8_t> records;
    const float used = writer_->PointRecordsUsed();
    for (float from = core::kReservedPointRecords + 1.0f; from <= used; from += kChunkRecords) {
      core::LineIndexRecord chunk;
      chunk.FirstPoint = from;
      chunk.LastPoint = std::min(used, from + kChunkRecords - 1.0f);
      const core::LinePointsRead read = base_->ReadLinePointRecords(chunk, records);
      aside.WriteRun(static_cast<std::int64_t>(from - core::kReservedPointRecords),
                     static_cast<std::size_t>(read.count), records.data());
    }
    std::vector<std::size_t> order(placed_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return placed_[a].key < placed_[b].key; });
    writer_ = std::make_unique<core::LineWriter<T>>(*base_);
    for (const std::size_t k : order) {
      const Placed& line = placed_[k];
      records.resize(static_cast<std::size_t>(line.count) * kRecordLength);
      if (line.count > 0) {
        aside.ReadRun(static_cast<std::int64_t>(line.record.FirstPoint - core::kReservedPointRecords),
                      static_cast<std::size_t>(line.count), records.data());
      }
      writer_->WriteLineRecords(records.data(), line.count, true, line.record);
    }
    reordered_ = true;
  }

  static void CheckSingle(float value, std::string_view what, const std::string& where) {
    if (!StorableAsMbf(value)) {
      throw Failure(where + ": " + std::string(what) + " " + Shortest(value) +
                    " cannot be stored as an MBF single (magnitude 2^127 or more)");
    }
  }
  static void CheckCoordinate(T value, const std::string& where, std::size_t point) {
    if (!StorableAsMbf(value)) {
      throw Failure(where + (where == "a control point" ? "" : ", point " + std::to_string(point + 1)) +
                    ": coordinate " + Shortest(value) + " cannot be stored as an MBF " +
                    (sizeof(T) == sizeof(float) ? "single" : "double") +
                    " (magnitudes of 2^127 or more, infinities and NaN cannot)");
    }
  }

  // A line written while every line had a key: where its points went.
  struct Placed {
    double key;
    std::int32_t count;
    core::LineIndexRecord record;  // FirstPoint: its first point record
  };

  platform::FileSystem& files_;
  std::string name_;
  core::BaseHeaders<T> headers_;
  std::unique_ptr<core::LineDataBase<T>> base_;
  std::unique_ptr<core::LineWriter<T>> writer_;
  std::int64_t lines_ = 0;
  std::vector<T> first_, second_;            // the stored order of AddLineXY
  std::vector<T> ring_first_, ring_second_;  // the line of closed rings of AddPartsXY
  PartsReport parts_;
  HeaderGiven given_;
  std::optional<double> key_;
  bool keyed_ = true;  // every line so far came with a key
  std::vector<Placed> placed_;
  bool reordered_ = false;
};

}  // namespace linebase
