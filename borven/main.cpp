/*
 * Gives the shared filter run its console, file system, drawing filter and thread setting; its
 * result becomes the exit status.
 */
#include "borven/drawing_filter.h"
#include "platform/environment.h"
#include "platform/posix_files.h"
#include "platform/terminal_console.h"

int main() {
  platform::TerminalConsole console;
  platform::PosixFileSystem files;
  borven::DrawingFilter program;
  return frame::RunFilterMain(console, files, program, platform::EnvironmentValue(frame::kThreadsVariable));
}
