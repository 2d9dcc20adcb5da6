#pragma once

// A complete new base written from lines that come one by one: points from
// record 6, lines numbered 1, 2, ... (core::LineWriter), the headers last.
// It is written into partial files that take the base's names only when
// complete (platform::FileReplacement), so a failed import leaves no half
// base and spoils no old one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/line_data_base.h"
#include "linebase/commands.h"
#include "linebase/input_base.h"
#include "linebase/text_files.h"
#include "platform/files.h"

namespace linebase {

template <typename T>
class BaseBuilder {
 public:
  BaseBuilder(platform::FileSystem& files, const std::string& given_name, bool overwrite)
      : name_(OutputBaseName(given_name)) {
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

  core::BaseHeaders<T>& Headers() { return headers_; }
  std::int64_t LinesWritten() const { return lines_; }

  // One line; where names it in messages ("feature 3", "row 17").
  void AddLine(const std::vector<T>& first, const std::vector<T>& second, float code, float aux1, float aux2,
               const std::string& where) {
    CheckSingle(code, "code", where);
    CheckSingle(aux1, "aux1", where);
    CheckSingle(aux2, "aux2", where);
    for (std::size_t k = 0; k < first.size(); ++k) {
      CheckCoordinate(first[k], where, k);
      CheckCoordinate(second[k], where, k);
    }
    if (first.size() > static_cast<std::size_t>(INT32_MAX)) throw Failure(where + ": too many points for one line");
    core::LineIndexRecord record;
    record.LineCode = code;
    record.Auxiliary1 = aux1;
    record.Auxiliary2 = aux2;
    try {
      writer_->WriteLine(first.data(), second.data(), static_cast<std::int32_t>(first.size()), record);
    } catch (const platform::RunFailure& failure) {
      throw Failure(where + ": " + failure.what());
    }
    ++lines_;
  }

  // One line of count points given as x, y (longitude, latitude in a map
  // base).
  void AddLineXY(const T* x, const T* y, std::size_t count, float code, float aux1, float aux2,
                 const std::string& where) {
    first_.resize(count);
    second_.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      const core::CoordinatePair<T> point = core::XYToStored<T>(x[k], y[k]);
      first_[k] = point.first;
      second_[k] = point.second;
    }
    AddLine(first_, second_, code, aux1, aux2, where);
  }

  void Finish() {
    for (const auto& point : headers_.ControlPoints) {
      CheckCoordinate(point.first, "a control point", 0);
      CheckCoordinate(point.second, "a control point", 0);
    }
    try {
      writer_->WriteHeaders(headers_);
      base_->Close();
    } catch (const platform::RunFailure& failure) {
      throw Failure(failure.what());
    }
  }

 private:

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

  std::string name_;
  core::BaseHeaders<T> headers_;
  std::unique_ptr<core::LineDataBase<T>> base_;
  std::unique_ptr<core::LineWriter<T>> writer_;
  std::int64_t lines_ = 0;
  std::vector<T> first_, second_;  // the stored order of AddLineXY
};

}  // namespace linebase
