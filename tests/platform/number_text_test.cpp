// Numbers written in texts (CSV fields, JSON numbers, option values): what
// is taken, what is refused, and the flag for a number too large for its
// type.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/number_text.h"

namespace {

struct NumberCase {
  const char* text;
  std::optional<double> value;  // as a double; NaN for "nan"
  bool too_large = false;
};

// Read as singles.
const NumberCase kSingleCases[] = {
    {"2", 2},
    {" \t-2.5\t ", -2.5},
    {"+1e3", 1000},
    {".5", 0.5},
    {"5.", 5},
    {"1E-2", 0.0099999997764825821},  // the single nearest 0.01
    {"1e-40", 9.99994610111476e-41},  // a subnormal single is kept
    {"1e-50", 0},                     // below the range: zero
    {"-1e-50", -0.0},
    {"inf", std::numeric_limits<double>::infinity()},
    {"-Infinity", -std::numeric_limits<double>::infinity()},
    {"nan", std::numeric_limits<double>::quiet_NaN()},
    {"1e39", std::nullopt, true},
    {"-1e39", std::nullopt, true},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"+", std::nullopt},
    {"++1", std::nullopt},
    {"+-1", -1},
    {"1e", std::nullopt},
    {"0x10", std::nullopt},
    {"1,5", std::nullopt},
    {"1 2", std::nullopt},
    {"east", std::nullopt},
};

TEST(NumberText, SinglesTakenAndRefused) {
  for (const NumberCase& row : kSingleCases) {
    SCOPED_TRACE(std::string("\"") + row.text + "\"");
    bool too_large = !row.too_large;
    const std::optional<float> value = platform::ParseNumberText<float>(row.text, &too_large);
    EXPECT_EQ(too_large, row.too_large);
    ASSERT_EQ(value.has_value(), row.value.has_value());
    if (!value) continue;
    if (std::isnan(*row.value)) {
      EXPECT_TRUE(std::isnan(*value));
    } else {
      EXPECT_EQ(static_cast<double>(*value), *row.value);
      EXPECT_EQ(std::signbit(*value), std::signbit(*row.value));
    }
  }
}

TEST(NumberText, EachTypeRoundsOnceFromTheDecimal) {
  // Halfway between two singles in binary but not in decimal: through a
  // double first, the single would be the other neighbour.
  EXPECT_EQ(platform::ParseNumberText<float>("16777217.000000001"), 16777218.0f);
  EXPECT_EQ(platform::ParseNumberText<double>("0.1"), 0.1);
  // 1e39 is too large for a single, not for a double.
  EXPECT_EQ(platform::ParseNumberText<double>("1e39"), 1e39);
  bool too_large = false;
  EXPECT_EQ(platform::ParseNumberText<double>("1e309", &too_large), std::nullopt);
  EXPECT_TRUE(too_large);
  EXPECT_EQ(platform::ParseNumberText<double>("1e-330"), 0.0);
}

}  // namespace
