#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// Where a page of the user guide (filters.md, linebase.md) is for a program
// in program_folder: in the folder the guide is installed into beside the
// programs, as the page is or compressed by a distribution (PAGE.gz); else
// the page's name alone, as for a program run from its build tree. No path of
// the machine the programs were built on goes into the answer.
std::string GuidePage(FileSystem& files, const std::optional<std::string>& program_folder,
                      std::string_view page);

// The same for the running program.
std::string GuidePage(FileSystem& files, std::string_view page);

}  // namespace platform
