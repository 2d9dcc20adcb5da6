#pragma once

// The command line of both filters. Without arguments, or with --threads
// alone, the dialogue runs on the terminal console. With flags the answers
// come from them, with no dialogue: -i, -o and -t (and the program's own flag
// before the tolerance) are required, -c gives the codes of the passes.
// --help and --version print and end. Exit status: 0 after a normal finish,
// 1 after a failure or a refused answer, 2 after a usage mistake.

#include <optional>
#include <string>

#include "frame/filter_frame.h"
#include "platform/files.h"

namespace frame {

// thread_setting is the value of kThreadsVariable. --help names the user
// guide installed beside the program, or its page alone when there is none.
template <typename T>
int FilterMain(int argc, const char* const* argv, platform::FileSystem& files, FilterProgram<T>& program,
               const std::optional<std::string>& thread_setting);

}  // namespace frame
