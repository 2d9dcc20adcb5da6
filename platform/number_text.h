#pragma once

#include <optional>
#include <string_view>

namespace platform {

// A number written in a text (a field of a CSV file, a number of a JSON
// document, the value of a command-line option), for T = float or double:
// surrounding blanks ignored, one leading '+' allowed, then a decimal number
// or "inf", "infinity", "nan" in any case (which MBF cannot hold: the caller
// refuses them). The value is correctly rounded in T itself. Empty when the
// text is no number; too_large, when given, is set when it is one whose
// magnitude T cannot hold. A magnitude below T's range reads as a zero of its
// sign.
template <typename T>
std::optional<T> ParseNumberText(std::string_view text, bool* too_large = nullptr);

}  // namespace platform
