#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of an environment variable; empty when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// The folder of the running program; empty when the system does not tell.
std::optional<std::string> ProgramFolder();

}  // namespace platform
