/*
 * Turns typed replies into text or numbers, and numbers into printed text, on top of the Print,
 * EndLine and ReadLine that a derived console supplies. A number is read in a loop: ReadLine,
 * parse, and on failure RefuseAnswer, which either returns so that the prompt is asked again or
 * throws. The end of input travels up as an empty optional; ReadSingleOrEnd hands it on, while the
 * other readers turn it into a RunFailure.
 */
#include "platform/console.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/failure.h"
#include "platform/quoted_text.h"

namespace platform {
namespace {

// The replies come on standard input, whether typed or piped.
constexpr const char* kInputPastEnd = "Input past end: standard input";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when text is a decimal number: sign, digits with an optional point
// (at least one digit), an optional exponent.
bool IsDecimalNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "+"
  // fail.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == n;
}

// The grammar check comes first because strtof and strtod alone would also take "inf", "nan" and
// hexadecimal such as "0x10". The copy supplies the terminating null they need, which a
// string_view does not promise.
template <typename T>
std::optional<T> ParseReply(std::string_view reply) {
  const std::string_view text = TrimBlanks(reply);
  if (!IsDecimalNumber(text)) return std::nullopt;
  const std::string copy(text);
  errno = 0;
  char* end = nullptr;
  T value;
  // A float is parsed directly by strtof, since going through double would round twice.
  if constexpr (sizeof(T) == sizeof(float)) {
    value = std::strtof(copy.c_str(), &end);
  } else {
    value = std::strtod(copy.c_str(), &end);
  }
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  // Overflow is refused; underflow keeps the correctly rounded tiny value.
  if (std::isinf(value)) return std::nullopt;
  return value;
}

}  // namespace

// The result is a view into the caller's text and must not outlive it; text of blanks alone gives
// an empty view.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::optional<float> ParseSingleReply(std::string_view reply) { return ParseReply<float>(reply); }
std::optional<double> ParseDoubleReply(std::string_view reply) { return ParseReply<double>(reply); }

std::string NumberDigits(double value) {
  char digits[64];
  // Whole values below 1e15 keep every digit: 1234567890 prints as such, where "%.7G" would give
  // 1.234568E+09.
  if (value == std::nearbyint(value) && std::fabs(value) < 1e15) {
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
  } else {
    std::snprintf(digits, sizeof digits, "%.7G", std::fabs(value));
  }
  // The sign is added apart from the digits so that negative zero prints as "0".
  std::string text = std::signbit(value) && value != 0 ? "-" : "";
  text += digits;
  return text;
}

void Console::PrintNumber(double value) {
  std::string text = NumberDigits(value);
  // 45 becomes " 45 " and -3 becomes "-3 ".
  if (text.front() != '-') text.insert(text.begin(), ' ');
  text += ' ';
  Print(text);
}

void Console::RefuseAnswer(std::string_view prompt, std::string_view answer,
                           std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) PrintLine(line);
  if (AnswersTyped()) return;
  throw AnswerRefused("Answer refused at " + std::string(prompt) + "\"" + QuotedText(answer) + "\"");
}

std::string Console::ReadText(std::string_view prompt) {
  std::optional<std::string> line = ReadLine(prompt);
  if (!line) throw RunFailure(kInputPastEnd);
  // Copied into a string because the trimmed view points into line, which ends with this call.
  return std::string(TrimBlanks(*line));
}

template <typename T>
std::optional<T> Console::ReadNumberOrEnd(std::string_view prompt) {
  for (;;) {
    std::optional<std::string> line = ReadLine(prompt);
    if (!line) return std::nullopt;
    std::optional<T> value;
    if constexpr (sizeof(T) == sizeof(float)) {
      value = ParseSingleReply(*line);
    } else {
      value = ParseDoubleReply(*line);
    }
    if (value) return value;
    RefuseAnswer(prompt, *line, {"Redo from start"});
  }
}

std::optional<float> Console::ReadSingleOrEnd(std::string_view prompt) {
  return ReadNumberOrEnd<float>(prompt);
}

float Console::ReadSingle(std::string_view prompt) {
  std::optional<float> value = ReadNumberOrEnd<float>(prompt);
  if (!value) throw RunFailure(kInputPastEnd);
  return *value;
}

double Console::ReadDouble(std::string_view prompt) {
  std::optional<double> value = ReadNumberOrEnd<double>(prompt);
  if (!value) throw RunFailure(kInputPastEnd);
  return *value;
}

}  // namespace platform
