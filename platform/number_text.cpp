/*
 * Reads a number with std::from_chars directly in T, and turns to strtod only to tell a value too
 * large from one too small, which from_chars reports alike.
 */
#include "platform/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/console.h"

namespace platform {

template <typename T>
std::optional<T> ParseNumberText(std::string_view text, bool* too_large) {
  if (too_large != nullptr) *too_large = false;
  text = TrimBlanks(text);
  // from_chars accepts no leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value{};
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Tested before the range, so "1e999x" is no number rather than too large.
  if (result.ptr != text.data() + text.size()) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the largest value, or below the smallest, which reads as a zero
    // of the same sign.
    const std::string copy(text);
    // For float, "1e39" is at least 1 here and so too large, while "-1e-50" becomes -0.
    const double wide = std::strtod(copy.c_str(), nullptr);
    if (std::fabs(wide) >= 1.0) {
      if (too_large != nullptr) *too_large = true;
      return std::nullopt;
    }
    return std::signbit(wide) ? -T(0) : T(0);
  }
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

template std::optional<float> ParseNumberText<float>(std::string_view, bool*);
template std::optional<double> ParseNumberText<double>(std::string_view, bool*);

}  // namespace platform
