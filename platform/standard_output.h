#pragma once

#include <string_view>

namespace platform {

// Writes all of the text to standard output. A closed output is not a reason
// to stop a run: what cannot be written is dropped.
void WriteToStandardOutput(std::string_view text);

}  // namespace platform
