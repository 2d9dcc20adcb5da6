#pragma once

// The help texts: the program's, and each command's.

#include <optional>
#include <string_view>

namespace linebase {

std::string_view ProgramHelp();
std::optional<std::string_view> CommandHelp(std::string_view command);

}  // namespace linebase
