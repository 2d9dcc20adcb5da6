/*
 * Hands the single-precision drawing filter and POSIX files to the shared command-line driver,
 * whose result becomes the exit status.
 */
#include "borven/drawing_filter.h"
#include "frame/command_line.h"
#include "platform/environment.h"
#include "platform/posix_files.h"

int main(int argc, char** argv) {
  platform::PosixFileSystem files;
  borven::DrawingFilter program;
  return frame::FilterMain(argc, argv, files, program, platform::EnvironmentValue(frame::kThreadsVariable));
}
