/*
 * Checks the conversion of float and double to and from a 4-byte and an 8-byte form: fraction
 * bytes lowest first, the sign in the top bit of the last fraction byte, then an exponent byte
 * where 0x81 means 2^0. The short form holds as many fraction bits as a float, so its bytes can
 * survive a round trip. The long form has 55 against the 52 of a double, so reading rounds and
 * only values are sure to survive. Buffers are often filled with 0xEE first, so that a byte left
 * unwritten shows up.
 */
#include "core/mbf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// round_trips is false where nonzero bytes read as 0, because 0 is written back as four zero
// bytes.
struct SingleCase {
  const char* id;
  Bytes bytes;
  float value;
  bool round_trips;  // the value writes back as the same bytes
};

// Five: 0x83 is two above 0x81, a factor of 4, and 0x20 of 0x80 is a fraction of 0.25, so 1.25 * 4
// = 5. Exponent byte 3 gives 2^-126, the smallest normal float; 1 and 2 would fall below it and
// read as 0.
const SingleCase kSingles[] = {
    {"one", {0x00, 0x00, 0x00, 0x81}, 1.0f, true},
    {"five", {0x00, 0x00, 0x20, 0x83}, 5.0f, true},
    {"minus one", {0x00, 0x00, 0x80, 0x81}, -1.0f, true},
    {"half", {0x00, 0x00, 0x00, 0x80}, 0.5f, true},
    {"minus 0.75", {0x00, 0x00, 0xC0, 0x80}, -0.75f, true},
    {"zero", {0x00, 0x00, 0x00, 0x00}, 0.0f, true},
    {"smallest normal", {0x00, 0x00, 0x00, 0x03}, std::numeric_limits<float>::min(), true},
    {"largest", {0xFF, 0xFF, 0x7F, 0xFF}, std::ldexp(2.0f - std::ldexp(1.0f, -23), 126), true},
    {"exponent 0, fraction set", {0x12, 0x34, 0x56, 0x00}, 0.0f, false},
    {"exponent 1", {0x12, 0x34, 0x56, 0x01}, 0.0f, false},
    {"exponent 2", {0x00, 0x00, 0x80, 0x02}, 0.0f, false},
};

TEST(MbfSingle, ReadsAndWritesTheTable) {
  for (const SingleCase& row : kSingles) {
    const float read = core::MbfSingleToFloat(row.bytes.data());
    EXPECT_EQ(read, row.value) << row.id;
    // EXPECT_EQ takes -0 and +0 as equal, so the sign needs its own check. The row with exponent 2
    // has its sign bit set and would show a -0.
    EXPECT_FALSE(std::signbit(read) && read == 0) << row.id << ": zero reads as +0";
    Bytes written(4, 0xEE);
    ASSERT_TRUE(core::FloatToMbfSingle(row.value, written.data())) << row.id;
    if (row.round_trips) {
      EXPECT_EQ(written, row.bytes) << row.id;
    }
  }
}

TEST(MbfSingle, ZeroAndSubnormalsWriteZeroBytesAndLargeValuesOverflow) {
  for (float value : {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1e-40f}) {
    Bytes written(4, 0xEE);
    ASSERT_TRUE(core::FloatToMbfSingle(value, written.data())) << value;
    EXPECT_EQ(written, Bytes(4, 0)) << value;
  }
  // Exponent byte 255 stands for 2^126, so values from 2^127 up do not fit although a float can
  // hold them.
  for (float value : {std::ldexp(1.0f, 127), -std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    Bytes written(4, 0);
    EXPECT_FALSE(core::FloatToMbfSingle(value, written.data())) << value;
  }
}

TEST(MbfSingle, EveryStorableSingleSurvivesReadAndWrite) {
  // One pattern of fraction bits for every exponent byte 3 ... 255, both signs.
  for (int exponent = 3; exponent <= 255; ++exponent) {
    // 0x2D leaves the top bit clear, so the OR changes the sign and no fraction bit.
    for (std::uint8_t sign : {0x00, 0x80}) {
      const Bytes bytes = {0x5A, 0xC3, static_cast<std::uint8_t>(0x2D | sign),
                           static_cast<std::uint8_t>(exponent)};
      Bytes written(4, 0);
      ASSERT_TRUE(core::FloatToMbfSingle(core::MbfSingleToFloat(bytes.data()), written.data())) << exponent;
      EXPECT_EQ(written, bytes) << "exponent byte " << exponent;
    }
  }
}

// fraction55 must be below 2^55: bit 55 would land on the sign bit of byte 6. For example, 2^53
// sets byte 6 to 0x20, a fraction of 0.25.
Bytes DoubleBytes(std::uint64_t fraction55, bool negative, std::uint8_t exponent) {
  Bytes bytes(8, 0);
  for (int i = 0; i < 7; ++i) bytes[i] = static_cast<std::uint8_t>(fraction55 >> (8 * i));
  if (negative) bytes[6] |= 0x80;
  bytes[7] = exponent;
  return bytes;
}

struct DoubleReadCase {
  const char* id;
  Bytes bytes;
  double value;
};

const double kUlp = std::ldexp(1.0, -52);
const DoubleReadCase kDoubleReads[] = {
    {"one", DoubleBytes(0, false, 0x81), 1.0},
    {"minus one", DoubleBytes(0, true, 0x81), -1.0},
    {"exponent 0 with fraction", DoubleBytes(0x123456789, false, 0x00), 0.0},
    // The three dropped bits decide: below half down, above half up, a tie
    // to the even 52-bit fraction.
    {"dropped 011 rounds down", DoubleBytes(0b011, false, 0x81), 1.0},
    {"dropped 101 rounds up", DoubleBytes(0b101, false, 0x81), 1.0 + kUlp},
    {"tie 100 after a 0 rounds down", DoubleBytes(0b0100, false, 0x81), 1.0},
    {"tie 100 after a 1 rounds up", DoubleBytes(0b1100, false, 0x81), 1.0 + 2 * kUlp},
    {"carry raises the exponent", DoubleBytes((std::uint64_t{1} << 55) - 1, false, 0x81), 2.0},
    {"smallest", DoubleBytes(0, false, 0x01), std::ldexp(1.0, -128)},
    {"largest", DoubleBytes((std::uint64_t{1} << 55) - 8, false, 0xFF), std::ldexp(2.0 - kUlp, 126)},
};

TEST(MbfDouble, ReadsWithRoundingToFiftyTwoBits) {
  for (const DoubleReadCase& row : kDoubleReads) {
    EXPECT_EQ(core::MbfDoubleToDouble(row.bytes.data()), row.value) << row.id;
  }
}

TEST(MbfDouble, WritesThreeZeroBitsBelowTheFraction) {
  for (const DoubleReadCase& row : kDoubleReads) {
    // A written zero is checked by its bytes in the test of tiny values.
    if (row.value == 0) continue;
    Bytes written(8, 0xEE);
    ASSERT_TRUE(core::DoubleToMbfDouble(row.value, written.data())) << row.id;
    // Values are compared, not bytes: where reading rounded off dropped bits, the row's own bytes
    // cannot come back.
    EXPECT_EQ(core::MbfDoubleToDouble(written.data()), row.value) << row.id;
    EXPECT_EQ(written[0] & 7, 0) << row.id;
  }
  Bytes five(8, 0);
  ASSERT_TRUE(core::DoubleToMbfDouble(5.0, five.data()));
  EXPECT_EQ(five, DoubleBytes(std::uint64_t{1} << 53, false, 0x83));
}

TEST(MbfDouble, TinyValuesWriteZeroBytesAndLargeValuesOverflow) {
  // The smallest exponent byte, 1, stands for 2^-128. Even 1.9 * 2^-129, just short of that, is
  // not rounded up to it, and a negative value leaves no sign bit behind.
  for (double value : {0.0, -0.0, std::ldexp(1.0, -129), -std::ldexp(1.9, -129), 1e-300}) {
    Bytes written(8, 0xEE);
    ASSERT_TRUE(core::DoubleToMbfDouble(value, written.data())) << value;
    EXPECT_EQ(written, Bytes(8, 0)) << value;
  }
  for (double value : {std::ldexp(1.0, 127), -1e300, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    Bytes written(8, 0);
    EXPECT_FALSE(core::DoubleToMbfDouble(value, written.data())) << value;
  }
}

}  // namespace
