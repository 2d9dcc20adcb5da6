#pragma once

// Numbers as text in linebase: shortest round-trip forms (a coordinate
// written and read back is the same float or double), and buffered writing
// so that a large base streams out in chunks.

#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/mbf.h"
#include "platform/quoted_text.h"

namespace linebase {

// A failure of a command: reported as "linebase: MESSAGE", exit status 1.
// The message quotes names and the contents of input files; it is kept with
// their control bytes escaped (platform::QuotedText), whole even where they
// held a NUL.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(platform::QuotedText(message)) {}
};

enum class Variant { kDrawing, kMap };

// The shortest text that reads back as the same value.
template <typename T>
std::string Shortest(T value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// True when the value can be stored as an MBF number of its type (magnitude
// below 2^127, not infinite, not NaN).
template <typename T>
bool StorableAsMbf(T value) {
  std::uint8_t bytes[8];
  return core::Mbf<T>::Encode(value, bytes);
}

// "1 line", "2 lines".
std::string Plural(std::int64_t count, std::string_view one, std::string_view many);

// A distance to six significant digits ("1.99123", "0.0771752").
std::string Distance(double value);

std::string Hex(const std::uint8_t* bytes, std::size_t count);
// Two hex digits a byte, upper or lower case; empty when malformed.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text);

// Text appended in memory and sent to the stream in chunks.
class TextWriter {
 public:
  explicit TextWriter(std::ostream& out);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  TextWriter& operator<<(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kChunk) Flush();
    return *this;
  }
  TextWriter& operator<<(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kChunk) Flush();
    return *this;
  }
  TextWriter& operator<<(std::int64_t value);
  TextWriter& operator<<(int value) { return *this << static_cast<std::int64_t>(value); }
  // Shortest round-trip form.
  TextWriter& operator<<(float value) { return Number(value); }
  TextWriter& operator<<(double value) { return Number(value); }
  // Fixed notation with the given digits after the point, trailing zeros
  // dropped (for drawings, where exactness does not matter).
  void Fixed(double value, int digits);
  void Flush();

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  template <typename T>
  TextWriter& Number(T value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return *this << std::string_view(text, static_cast<std::size_t>(result.ptr - text));
  }

  std::ostream& out_;
  std::string buffer_;
};

// The reason of the last failed system call, in plain words.
std::string SystemReasonNow();

// XML text with &, <, > and quotes escaped.
std::string EscapeXml(std::string_view text);

}  // namespace linebase
