#include "platform/interruption.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The run goes on; a signal is ending it; files are being put in place.
enum RunState : int { kRunning, kEnding, kHeld };
std::atomic<int> g_state{kRunning};

// A slot is free, being filled, or holds a path the handler may read.
enum SlotState : int { kFree, kFilling, kNoted };
constexpr int kPartialSlots = 8;
char g_partial_paths[kPartialSlots][PATH_MAX];
bool g_partial_folders[kPartialSlots];  // set before the slot is noted
std::atomic<int> g_partial_states[kPartialSlots];

std::atomic<std::uint64_t> g_file_size_limit_hits{0};

// Partial files being created and noted on other threads; the handler waits
// for them, as long as this many waits of a millisecond.
std::atomic<int> g_creations{0};
constexpr int kCreationWaits = 2000;

termios g_terminal;
std::atomic<int> g_terminal_descriptor{-1};

constexpr std::size_t kReportBytes = 512;
char g_report[kReportBytes];
std::size_t g_report_size = 0;

constexpr std::size_t kScreenResetBytes = 64;
char g_screen_reset[kScreenResetBytes];
std::atomic<std::size_t> g_screen_reset_size{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

void WriteAllOf(int descriptor, const char* text, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(descriptor, text + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

// The folders within a partial folder that are removed too: a library's
// dataset may be a folder of files (a folder of Shapefiles).
constexpr int kFolderDepth = 4;

// Removes the entry name of the folder open as parent: a file or link at
// once, a folder with what it holds. Passes over the folder until one finds
// nothing more, since removing entries while they are listed may skip some.
void RemoveEntry(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0 || depth == 0) return;
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  alignas(dirent64) char entries[2048];
  for (bool removed = true; removed;) {
    removed = false;
    if (::lseek(folder, 0, SEEK_SET) != 0) break;
    for (;;) {
      const ssize_t got = ::getdents64(folder, entries, sizeof entries);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        const char* entry_name = entry->d_name;
        if (entry_name[0] == '.' &&
            (entry_name[1] == '\0' || (entry_name[1] == '.' && entry_name[2] == '\0')))
          continue;
        RemoveEntry(folder, entry_name, depth - 1);
        removed = true;
      }
    }
  }
  ::close(folder);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

// The write that raised it fails with "File too large".
void CountFileSizeLimit(int) { g_file_size_limit_hits.fetch_add(1); }

void EndRun(int signal_number) {
  int expected = kRunning;
  // Held: the files are being put in place and the run finishes. Ending: the
  // handler on another thread is ending it.
  if (!g_state.compare_exchange_strong(expected, kEnding)) return;
  for (int wait = 0; wait < kCreationWaits && g_creations.load() > 0; ++wait) {
    const timespec millisecond{0, 1000000};
    ::nanosleep(&millisecond, nullptr);
  }
  const int terminal = g_terminal_descriptor.load();
  if (terminal >= 0) ::tcsetattr(terminal, TCSANOW, &g_terminal);
  WriteAllOf(STDOUT_FILENO, g_screen_reset, g_screen_reset_size.load());
  for (int slot = 0; slot < kPartialSlots; ++slot) {
    if (g_partial_states[slot].load() != kNoted) continue;
    if (g_partial_folders[slot]) {
      RemoveEntry(AT_FDCWD, g_partial_paths[slot], kFolderDepth);
    } else {
      ::unlink(g_partial_paths[slot]);
    }
  }
  if (signal_number != SIGPIPE) WriteAllOf(STDERR_FILENO, g_report, g_report_size);
  ::_exit(128 + signal_number);
}

}  // namespace

void EndRunOnInterruption(std::string_view report, BrokenPipe broken_pipe) {
  // On a terminal the report starts on a line of its own, after the echo of
  // the key that sent the signal.
  std::string text = ::isatty(STDERR_FILENO) == 1 ? "\n" : "";
  text += report;
  g_report_size = std::min(text.size(), kReportBytes);
  std::memcpy(g_report, text.data(), g_report_size);

  struct sigaction action {};
  action.sa_handler = EndRun;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  sigaddset(&action.sa_mask, SIGPIPE);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : kEndingSignals) ::sigaction(signal_number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, broken_pipe == BrokenPipe::kIgnored ? &ignore : &action, nullptr);
  struct sigaction count = ignore;
  count.sa_handler = CountFileSizeLimit;
  ::sigaction(SIGXFSZ, &count, nullptr);
}

std::uint64_t FileSizeLimitHits() { return g_file_size_limit_hits.load(); }

namespace {

int NotePartial(const std::string& path, bool folder) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kPartialSlots; ++slot) {
    int expected = kFree;
    if (!g_partial_states[slot].compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_partial_paths[slot], path.c_str(), path.size() + 1);
    g_partial_folders[slot] = folder;
    g_partial_states[slot].store(kNoted);
    return slot;
  }
  return -1;
}

}  // namespace

int NotePartialFile(const std::string& path) { return NotePartial(path, false); }

int NotePartialFolder(const std::string& path) { return NotePartial(path, true); }

PartialCreation::PartialCreation() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : kEndingSignals) sigaddset(&ending, signal_number);
  sigaddset(&ending, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous_);
  g_creations.fetch_add(1);
}

PartialCreation::~PartialCreation() {
  g_creations.fetch_sub(1);
  // A signal that came meanwhile is taken now.
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void ForgetPartialFile(int slot) {
  if (slot >= 0 && slot < kPartialSlots) g_partial_states[slot].store(kFree);
}

void NoteTerminalSettings(int descriptor, const termios& settings) {
  g_terminal = settings;
  g_terminal_descriptor.store(descriptor);
}

void ForgetTerminalSettings() { g_terminal_descriptor.store(-1); }

void NoteScreenReset(std::string_view sequence) {
  g_screen_reset_size.store(0);
  const std::size_t size = std::min(sequence.size(), kScreenResetBytes);
  if (size > 0) std::memcpy(g_screen_reset, sequence.data(), size);
  g_screen_reset_size.store(size);
}

void HoldInterruptions() {
  int expected = g_state.load();
  for (;;) {
    if (expected == kEnding) {
      // The handler on another thread removes the partial files and ends
      // the program.
      for (;;) ::pause();
    }
    if (g_state.compare_exchange_weak(expected, kHeld)) return;
  }
}

void ReleaseInterruptions() {
  int expected = kHeld;
  g_state.compare_exchange_strong(expected, kRunning);
}

}  // namespace platform
