#pragma once

// Microsoft Binary Format numbers, the encoding of every number in a line
// data base, stored least significant byte first.
//   single: 23 fraction bits, sign in byte 2 bit 7, exponent byte 3;
//   double: 55 fraction bits, sign in byte 6 bit 7, exponent byte 7;
//   value (-1)^sign * 1.fraction * 2^(e - 129), e = 0 meaning 0.
// The filters compute in IEEE binary32 / binary64 and convert on every read
// and write; the conversions below fix the exact bytes.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace core {

// File to memory. Exponent bytes 0, 1 and 2 give 0 (their values lie below
// the normal range of binary32).
inline float MbfSingleToFloat(const std::uint8_t* bytes) {
  const std::uint32_t exponent = bytes[3];
  if (exponent <= 2) return 0.0f;
  const std::uint32_t sign = bytes[2] >> 7;
  const std::uint32_t fraction = bytes[0] | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                 (static_cast<std::uint32_t>(bytes[2] & 0x7f) << 16);
  return std::bit_cast<float>((sign << 31) | ((exponent - 2) << 23) | fraction);
}

// Memory to file. False when MBF cannot hold the value (magnitude 2^127 or
// more, infinity, NaN); zero and subnormals are stored as four zero bytes.
inline bool FloatToMbfSingle(float value, std::uint8_t* bytes) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t exponent = (bits >> 23) & 0xff;
  if (exponent >= 254) return false;
  if (exponent == 0) {
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0;
    return true;
  }
  bytes[0] = static_cast<std::uint8_t>(bits);
  bytes[1] = static_cast<std::uint8_t>(bits >> 8);
  bytes[2] = static_cast<std::uint8_t>(((bits >> 16) & 0x7f) | ((bits >> 31) << 7));
  bytes[3] = static_cast<std::uint8_t>(exponent + 2);
  return true;
}

// File to memory: the 55-bit fraction is rounded to 52 bits, to nearest with
// ties to even; a carry out of the fraction raises the exponent.
inline double MbfDoubleToDouble(const std::uint8_t* bytes) {
  const std::uint64_t exponent = bytes[7];
  if (exponent == 0) return 0.0;
  std::uint64_t mantissa = 0;
  for (int i = 6; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];
  const std::uint64_t sign = mantissa >> 55;
  const std::uint64_t fraction55 = mantissa & ((std::uint64_t{1} << 55) - 1);
  const std::uint64_t dropped = fraction55 & 7;
  std::uint64_t fraction = fraction55 >> 3;
  std::uint64_t biased = exponent + 894;
  if (dropped > 4 || (dropped == 4 && (fraction & 1) != 0)) {
    if (++fraction == (std::uint64_t{1} << 52)) {
      fraction = 0;
      ++biased;
    }
  }
  return std::bit_cast<double>((sign << 63) | (biased << 52) | fraction);
}

// Memory to file. False when MBF cannot hold the value (binary64 exponent of
// 2^127 or more, infinity, NaN); magnitudes below 2^-128 are stored as eight
// zero bytes. The 52-bit fraction is extended with three zero bits.
inline bool DoubleToMbfDouble(double value, std::uint8_t* bytes) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t biased = (bits >> 52) & 0x7ff;
  if (biased >= 1150) return false;
  if (biased < 895) {
    for (int i = 0; i < 8; ++i) bytes[i] = 0;
    return true;
  }
  const std::uint64_t mantissa = ((bits & ((std::uint64_t{1} << 52) - 1)) << 3) | ((bits >> 63) << 55);
  for (int i = 0; i < 7; ++i) bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  bytes[7] = static_cast<std::uint8_t>(biased - 894);
  return true;
}

// The MBF form of a coordinate type: float as MBF single, double as MBF
// double.
template <typename T>
struct Mbf;

template <>
struct Mbf<float> {
  static constexpr std::size_t kBytes = 4;
  static float Decode(const std::uint8_t* bytes) { return MbfSingleToFloat(bytes); }
  static bool Encode(float value, std::uint8_t* bytes) { return FloatToMbfSingle(value, bytes); }
};

template <>
struct Mbf<double> {
  static constexpr std::size_t kBytes = 8;
  static double Decode(const std::uint8_t* bytes) { return MbfDoubleToDouble(bytes); }
  static bool Encode(double value, std::uint8_t* bytes) { return DoubleToMbfDouble(value, bytes); }
};

}  // namespace core
