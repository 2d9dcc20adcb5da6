/*
 * Turns numbers, bytes and foreign text into the characters that reports and exports hold.
 * TextWriter gathers pieces in memory and passes them to its stream once 65536 characters are
 * reached, on Flush, and at its end, so the stream must outlive it. EscapeXml copies its input in
 * one pass, replacing what XML cannot hold.
 */
#include "linebase/bases/text_output.h"

#include <cerrno>
#include <cstdio>

#include "platform/posix_files.h"

namespace linebase {

std::string Plural(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Distance(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // The high half comes first: 0xAF gives 10, "a", then 15, "f".
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
  // An odd length is malformed, but an empty text is valid and gives an empty vector.
  if (text.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

// The spare 256 let a short piece run past kChunk without a new allocation.
TextWriter::TextWriter(std::ostream& out) : out_(out) { buffer_.reserve(kChunk + 256); }

TextWriter::~TextWriter() { Flush(); }

TextWriter& TextWriter::operator<<(std::int64_t value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return *this << std::string_view(text, static_cast<std::size_t>(result.ptr - text));
}

void TextWriter::Fixed(double value, int digits) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
  char* end = result.ptr;
  if (result.ec != std::errc()) {
    *this << "0";
    return;
  }
  // Without digits after the point there is nothing to trim, and "100" must keep its zeros. With
  // three digits, 2.5 goes from "2.500" to "2.5", and 3 from "3.000" over "3." to "3".
  if (digits > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  std::string_view shown(text, static_cast<std::size_t>(end - text));
  // A small negative value rounds to a signed zero: -0.001 with two digits is "-0.00", trimmed to
  // "-0".
  if (shown == "-0") shown = "0";
  *this << shown;
}

void TextWriter::Flush() {
  if (buffer_.empty()) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

// Call this right after the failure, before another call can change errno.
std::string SystemReasonNow() { return platform::SystemReason(errno); }

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 0;
  // A sequence cut off by the end of the text counts as none.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    // Following bytes have 10 as their top bits: in C3 A9, C3 >> 5 is 6, so the length is 2, and
    // A9 >> 6 is 2.
    if ((byte(at + i) >> 6) != 2) return 0;
  }
  return length;
}

}  // namespace

std::string EscapeXml(std::string_view text) {
  std::string escaped;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // The document says UTF-8: other bytes would make it unreadable.
      const std::size_t length = Utf8Length(text, at);
      if (length == 0) {
        // One mark stands for one bad byte; the next byte is tried afresh.
        escaped += '?';
      } else {
        escaped.append(text.substr(at, length));
        // The loop's own step adds the last one.
        at += length - 1;
      }
      continue;
    }
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          escaped += '?';
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

}  // namespace linebase
