#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of an environment variable; empty when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace platform
