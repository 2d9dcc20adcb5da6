/*
 * Builds the two byte images of a line data base, index and points, in memory. BaseBuilder
 * collects index records and coordinate pairs through chained calls; nothing is encoded until
 * Build(), which is const and can be repeated. Index values are MBF singles for both variants,
 * while the map flag widens the points and their leading block to doubles. Call order matters,
 * since Line() numbers its points by how many pairs were added before it.
 */
#pragma once

// Line data bases for tests, built from a compact description straight into
// bytes, with an MBF encoder of their own (frexp-based, independent of the
// codec under test).

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// Rescales frexp's mantissa to a fraction of 23 bits, dropping lower bits, with the leading 1 left
// implicit. For 5, frexp gives 0.625 and 3, so the fraction is 0.25 * 2^23 = 0x200000 and the
// bytes are 00 00 20 83. Zero is all zero bytes; other exponents must lie in -127 to 127 to fit
// the last byte.
inline Bytes MbfSingle(double value) {
  Bytes bytes(4, 0);
  if (value == 0) return bytes;
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  const auto fraction = static_cast<std::uint32_t>(std::ldexp(2 * mantissa - 1, 23));
  bytes[0] = fraction & 0xff;
  bytes[1] = (fraction >> 8) & 0xff;
  bytes[2] = static_cast<std::uint8_t>(((fraction >> 16) & 0x7f) | (value < 0 ? 0x80 : 0));
  bytes[3] = static_cast<std::uint8_t>(exponent + 128);
  return bytes;
}

inline Bytes MbfDouble(double value) {
  Bytes bytes(8, 0);
  if (value == 0) return bytes;
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(value), &exponent);
  // A double's 52 fraction bits, shifted by 3, fill MBF's 55 without rounding, leaving the top bit
  // of byte 6 free for the sign.
  const auto fraction = static_cast<std::uint64_t>(std::ldexp(2 * mantissa - 1, 52)) << 3;
  for (int i = 0; i < 7; ++i) bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  if (value < 0) bytes[6] |= 0x80;
  bytes[7] = static_cast<std::uint8_t>(exponent + 128);
  return bytes;
}

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

struct BaseBytes {
  Bytes index;
  Bytes points;
};

// A base of the drawing (map = false) or map variant. Lines added with Line()
// get consecutive point records from record 6, as an output base allocates
// them; Record() adds an index record with any numbers at all.
class BaseBuilder {
 public:
  explicit BaseBuilder(bool map) : map_(map) {
    // The block is as long as one point record, so with the four control points it takes records 1
    // to 5.
    header_block_.assign(map ? 16 : 8, 0);
    for (std::size_t i = 0; i < header_block_.size(); ++i)
      header_block_[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (int i = 0; i < 4; ++i) control_.push_back({1.5 * (i + 1), -2.25 * (i + 1)});
  }

  // Points as (first, second) pairs: (x, y), or (latitude, longitude).
  BaseBuilder& Line(double code, const std::vector<std::array<double, 2>>& points, double aux1 = 0,
                    double aux2 = 0) {
    // After a first line of 4 points (records 6 to 9), the next starts at 10.
    const double first = 6 + static_cast<double>(points_.size());
    points_.insert(points_.end(), points.begin(), points.end());
    return Record(first, first + static_cast<double>(points.size()) - 1, code, aux1, aux2);
  }
  BaseBuilder& Record(double first, double last, double code, double aux1 = 0, double aux2 = 0) {
    records_.push_back({first, last, code, aux1, aux2});
    return *this;
  }
  // Adds pairs that no index record refers to; later lines start after them.
  BaseBuilder& Points(const std::vector<std::array<double, 2>>& points) {
    points_.insert(points_.end(), points.begin(), points.end());
    return *this;
  }
  BaseBuilder& LineCount(double count) {
    // A negative count makes Build() write the real number of records.
    line_count_ = count;
    return *this;
  }
  BaseBuilder& HeaderTail(double aux1, double aux2) {
    header_tail_ = {aux1, aux2};
    return *this;
  }

  BaseBytes Build() const {
    BaseBytes base;
    Append(base.index, MbfSingle(line_count_ >= 0 ? line_count_ : static_cast<double>(records_.size())));
    Append(base.index, MbfSingle(5));
    // Number of the last point record, or 5 when there are no points.
    Append(base.index, MbfSingle(5 + static_cast<double>(points_.size())));
    Append(base.index, MbfSingle(header_tail_[0]));
    Append(base.index, MbfSingle(header_tail_[1]));
    for (const auto& record : records_) {
      for (double value : record) Append(base.index, MbfSingle(value));
    }
    Append(base.points, header_block_);
    for (const auto& pair : control_) AppendPoint(base.points, pair);
    for (const auto& pair : points_) AppendPoint(base.points, pair);
    return base;
  }

  const Bytes& HeaderBlock() const { return header_block_; }
  const std::vector<std::array<double, 2>>& ControlPoints() const { return control_; }

 private:
  void AppendPoint(Bytes& out, const std::array<double, 2>& pair) const {
    Append(out, map_ ? MbfDouble(pair[0]) : MbfSingle(pair[0]));
    Append(out, map_ ? MbfDouble(pair[1]) : MbfSingle(pair[1]));
  }

  bool map_;
  double line_count_ = -1;
  std::array<double, 2> header_tail_{0, 0};
  Bytes header_block_;
  std::vector<std::array<double, 2>> control_;
  std::vector<std::array<double, 5>> records_;
  std::vector<std::array<double, 2>> points_;
};

}  // namespace testing_support
