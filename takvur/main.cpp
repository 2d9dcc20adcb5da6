/*
 * Hands the map filter and the real file system to the shared frame, whose result is the exit
 * status.
 */
#include "frame/command_line.h"
#include "platform/environment.h"
#include "platform/posix_files.h"
#include "takvur/map_filter.h"

int main(int argc, char** argv) {
  platform::PosixFileSystem files;
  takvur::MapFilter program;
  return frame::FilterMain(argc, argv, files, program, platform::EnvironmentValue(frame::kThreadsVariable));
}
