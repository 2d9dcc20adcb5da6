#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// How a filter run ends on a signal. Once installed:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT restore the terminal (when a wait has
//   changed it, and its screen when the console set it up), remove the
//   partial files noted below, write the report to
//   standard error and end the program with exit status 128 + the signal
//   number. While files are being put in place (HoldInterruptions), and from
//   then on, they no longer end the run: it finishes.
// - SIGPIPE and SIGXFSZ do not end the run, so that a write that cannot be
//   done fails instead of killing: the console drops what it can no longer
//   show, and a file that would grow past the size limit reports "File too
//   large". SIGXFSZ is counted (FileSizeLimitHits).
//   A program whose report goes to a pipe may have SIGPIPE end the run
//   instead, as the others do but without the report (a reader such as head
//   that has read enough is no failure), with status 128 + SIGPIPE.
// The handler does only what is safe in a signal handler (tcsetattr, unlink,
// write, _exit, and the directory calls of a folder's removal), on whichever
// thread the signal lands.
enum class BrokenPipe { kIgnored, kEndsTheRunQuietly };
void EndRunOnInterruption(std::string_view report, BrokenPipe broken_pipe = BrokenPipe::kIgnored);

// How many writes went past the file size limit since the handler was
// installed: a library that does not check its writes (some of GDAL's
// formats) is caught by it.
std::uint64_t FileSizeLimitHits();

// The partial files the handler removes. A slot per file; -1 when all are
// taken, and that file is then left behind as by a run killed outright.
int NotePartialFile(const std::string& path);
// A folder of partial files (one a library writes into), removed with all it
// holds, folders in it included; links in it are removed, never followed.
int NotePartialFolder(const std::string& path);
void ForgetPartialFile(int slot);

// While alive, a partial file (or folder) is being created and noted: the
// ending signals wait on this thread, and a handler running on another
// thread waits for the creation, so that a file created is noted before a
// signal can end the run and never left behind.
class PartialCreation {
 public:
  PartialCreation();
  ~PartialCreation();
  PartialCreation(const PartialCreation&) = delete;
  PartialCreation& operator=(const PartialCreation&) = delete;

 private:
  sigset_t previous_;
};

// The terminal settings the handler restores, noted while a wait has changed
// them.
void NoteTerminalSettings(int descriptor, const termios& settings);
void ForgetTerminalSettings();

// What the handler writes to standard output first, to give a terminal its
// screen back (a scroll region reset); empty for none. At most 64 bytes.
void NoteScreenReset(std::string_view sequence);

// Files are about to be put in place: from now on a signal does not end the
// run. When a signal is already ending it, this call does not return.
void HoldInterruptions();
// Signals end the run again: nothing was put in place after all.
void ReleaseInterruptions();

}  // namespace platform
