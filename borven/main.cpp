#include "borven/drawing_filter.h"
#include "platform/posix_files.h"
#include "platform/terminal_console.h"

int main() {
  platform::TerminalConsole console;
  platform::PosixFileSystem files;
  borven::DrawingFilter program(console);
  return frame::RunFilterMain(console, files, program);
}
