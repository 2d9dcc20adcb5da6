#include "platform/quoted_text.h"

#include <cstdio>

namespace platform {
namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 character that starts at text[at], or 0 when the
// bytes there are none (a stray continuation byte, an overlong form, a
// surrogate, a value beyond U+10FFFF, a character cut short).
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // not beyond U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!Continuation(byte(k))) return 0;
  }
  return length;
}

void AppendEscape(std::string& shown, const char* form, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, form, value);
  shown += escape;
}

}  // namespace

std::string QuotedText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == 0) {
      shown += "\\0";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscape(shown, "\\x%02x", c);
    } else if (c < 0x80) {
      shown += static_cast<char>(c);
    } else if (const std::size_t length = CharacterLength(text, at); length > 0) {
      const unsigned char second = static_cast<unsigned char>(text[at + 1]);
      if (c == 0xC2 && second <= 0x9F) {
        AppendEscape(shown, "\\u%04x", second);
      } else {
        shown.append(text.substr(at, length));
      }
      at += length - 1;
    } else if (c <= 0x9F) {
      AppendEscape(shown, "\\x%02x", c);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace platform
