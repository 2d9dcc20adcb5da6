#pragma once

// One whole filter session in memory, for tests of the frame and of the
// programs over it.

#include <string>

#include "frame/filter_frame.h"
#include "platform/failure.h"

namespace testing_support {

// Runs the session; the failure that stopped it, empty after a normal finish.
template <typename T>
std::string RunSession(platform::Console& console, platform::FileSystem& files,
                       frame::FilterProgram<T>& program) {
  try {
    frame::RunFilter(console, files, program);
  } catch (const platform::RunFailure& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace testing_support
