/*
 * Loops over write, since one call may accept only part of the text.
 */
#include "platform/standard_output.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void WriteToStandardOutput(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (put < 0) {
      // Nothing was taken, so the same remainder is tried again.
      if (errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace platform
