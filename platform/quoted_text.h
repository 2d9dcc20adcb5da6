#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text read from input (an answer, a file name, a field of a file) as a
// message shows it: every control byte is written as an escape, so that a
// terminal sequence or a NUL in the input never reaches the terminal raw and
// never cuts the message short. NUL, tab, line feed and carriage return
// become \0, \t, \n, \r; the other C0 controls and DEL \xHH (\x1b); the C1
// controls U+0080 to U+009F, as UTF-8, \uHHHH (\u009b), and as single bytes
// that are no part of a UTF-8 character \xHH (\x9b). Every other byte,
// UTF-8 or not, stays as it is.
std::string QuotedText(std::string_view text);

}  // namespace platform
