#include "platform/environment.h"
#include "platform/posix_files.h"
#include "platform/terminal_console.h"
#include "takvur/map_filter.h"

int main() {
  platform::TerminalConsole console;
  platform::PosixFileSystem files;
  takvur::MapFilter program;
  return frame::RunFilterMain(console, files, program, platform::EnvironmentValue(frame::kThreadsVariable));
}
