// Runs of the built programs that end before their finish: killed outright
// at several moments, interrupted, under a file size limit, with their
// output closed, or meeting another run into the same base. Afterwards the
// output base is byte for byte the old base, or the complete new one, or has
// no index file; never anything else. The moments are reached by handshakes
// (a prompt read, the output pipe full), never by sleeping.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_run.h"
#include "frame/filter_frame.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::Bytes;

constexpr const char* kCodePrompt = "ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT): ";
const std::string kInterrupted = "INTERRUPTED\n" + faults::kNotChanged + "\n";
const std::string kInUse = "THE OUTPUT DATA BASE IS BEING WRITTEN BY ANOTHER RUN\n";
constexpr auto kPatience = std::chrono::seconds(20);  // a program that takes longer hangs

// The output pipe holds this much; a pass prints far more.
constexpr int kPipeBytes = 65536;

// 30000 lines of 10 points, every tenth of code 5 (thinned), the others of
// code 250 (copied). A pass prints some 230 kB of line numbers and writes
// megabytes of points.
BaseBytes LargeBase(bool map) {
  constexpr int kLines = 30000;
  constexpr int kLinePoints = 10;
  BaseBuilder builder(map);
  std::vector<std::array<double, 2>> points;
  for (int line = 0; line < kLines; ++line) {
    const double first = 6.0 + line * kLinePoints;
    builder.Record(first, first + kLinePoints - 1, line % 10 == 0 ? 5 : 250, line % 7, 1);
    for (int k = 0; k < kLinePoints; ++k) {
      points.push_back({(map ? 40.0 : 100.0) + (line % 200) / 64.0 + k / 1024.0,
                        (map ? -75.0 : 300.0) + (line / 200) / 64.0 + ((k * 7) % 3) / 512.0});
    }
  }
  BaseBytes base = builder.Build();
  const Bytes used = testing_support::MbfSingle(5.0 + kLines * kLinePoints);
  std::copy(used.begin(), used.end(), base.index.begin() + 8);
  faults::AppendPoints(map, points, base.points);
  return base;
}

// The output base of an earlier run, in place before each case.
BaseBytes OldBase(bool map) {
  return BaseBuilder(map).Line(12, {{41, -74}, {41.5, -74.5}, {42, -74}}, 3, 4).Build();
}

struct Exit {
  bool exited = false;  // by exit, with code; else killed by signal
  int code = -1;
  int signal = 0;
};

// A program with its standard input and output on pipes, its errors in a
// file: answers are sent when the test chooses, and its output is read until
// a text has come.
class LiveRun {
 public:
  LiveRun(const std::string& program, const fs::path& directory, rlim_t file_size_limit = 0)
      : err_path_(directory / ("stderr-" + std::to_string(++count_) + ".txt")) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (::chdir(directory.c_str()) != 0 || err < 0) ::_exit(126);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err, 2);
      // The signals as a shell leaves them to a program it starts, and the
      // threads a run has by default (a count set beyond the cores makes
      // oneTBB warn on standard error).
      for (const int signal_number : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(signal_number, SIG_DFL);
      }
      ::unsetenv(frame::kThreadsVariable);
      if (file_size_limit != 0) {
        const struct rlimit limit { file_size_limit, file_size_limit };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    ::fcntl(output_, F_SETPIPE_SZ, kPipeBytes);
  }
  ~LiveRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    CloseInput();
    CloseOutput();
  }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  bool Started() const { return pid_ > 0 && input_ >= 0 && output_ >= 0; }

  void Send(const std::string& answers) {
    ASSERT_EQ(::write(input_, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  }
  void CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  void CloseOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
  }

  // Reads the output until the text has come count times in all; false when
  // the output ends first or the program takes too long.
  bool ReadUntil(const std::string& text, int count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Occurrences(text) < count) {
      if (std::chrono::steady_clock::now() > deadline || !ReadSome()) return false;
    }
    return true;
  }
  // Reads bytes of the output until at least count have come.
  bool ReadBytes(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (output_text_.size() < count) {
      if (std::chrono::steady_clock::now() > deadline || !ReadSome()) return false;
    }
    return true;
  }

  // Waits, reading nothing, until the output pipe is full: the program is
  // then held in the middle of printing the line numbers of a pass.
  bool WaitUntilOutputIsFull() {
    const int capacity = ::fcntl(output_, F_GETPIPE_SZ);
    if (capacity > kPipeBytes) return false;  // a pass might fit into it
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      int waiting = 0;
      if (::ioctl(output_, FIONREAD, &waiting) != 0) return false;
      if (capacity > 0 && waiting >= capacity) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void Signal(int signal_number) { ::kill(pid_, signal_number); }

  // Waits for the end, reading the rest of the output (nothing keeps the
  // program waiting); a program still running after the patience is killed.
  Exit Wait() {
    CloseInput();
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      if (output_ < 0 || !ReadSome()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    Exit exit;
    exit.exited = WIFEXITED(status);
    exit.code = exit.exited ? WEXITSTATUS(status) : -1;
    exit.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return exit;
  }

  std::string Err() const {
    const Bytes err = testing_support::ReadFile(err_path_);
    return std::string(err.begin(), err.end());
  }

 private:
  // One read of the output; false at its end.
  bool ReadSome() {
    if (output_ < 0) return false;
    char chunk[65536];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got <= 0) return false;
    output_text_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
  int Occurrences(const std::string& text) const {
    int found = 0;
    for (std::size_t at = output_text_.find(text); at != std::string::npos;
         at = output_text_.find(text, at + 1)) {
      ++found;
    }
    return found;
  }

  static inline int count_ = 0;
  fs::path err_path_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string output_text_;
};

enum class BaseState { kOld, kNew, kNoIndex, kOther };

const char* Name(BaseState state) {
  switch (state) {
    case BaseState::kOld:
      return "the old base";
    case BaseState::kNew:
      return "the new base";
    case BaseState::kNoIndex:
      return "a base without index file";
    case BaseState::kOther:
      break;
  }
  return "neither old nor new";
}

// A program, its large input base IN and the new base a finished run of it
// writes, in a folder shared by the cases; each case has its own output base.
class Scene {
 public:
  explicit Scene(bool map) : map_(map), program_(map ? TAKVUR_PATH : BORVEN_PATH) {
    testing_support::PutBase(dir_.Path(), "IN", LargeBase(map));
    testing_support::WriteText(dir_.Path() / "P.PRM", "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n");
    LiveRun run(program_, dir_.Path());
    run.Send(Dialogue("NEW") + "-1\n");
    const Exit exit = run.Wait();
    EXPECT_TRUE(exit.exited && exit.code == 0) << run.Err();
    new_base_ = faults::ReadBase(dir_.Path(), "NEW");
  }

  const fs::path& Path() const { return dir_.Path(); }
  const std::string& Program() const { return program_; }
  // The answers up to the code prompt.
  std::string Dialogue(const std::string& output) const {
    return "IN\n" + output + "\n" + (map_ ? "P.PRM\n" : "") + "0.5\n";
  }
  void PutOldBase(const std::string& output) const {
    testing_support::PutBase(dir_.Path(), output, OldBase(map_));
  }

  BaseState StateOf(const std::string& output) const {
    const BaseBytes base = faults::ReadBase(dir_.Path(), output);
    const bool has_index = faults::Exists(dir_.Path() / (output + ".NDX"));
    const BaseBytes old_base = OldBase(map_);
    if (has_index && base.index == old_base.index && base.points == old_base.points) return BaseState::kOld;
    if (has_index && base.index == new_base_.index && base.points == new_base_.points) return BaseState::kNew;
    if (!has_index) return BaseState::kNoIndex;
    return BaseState::kOther;
  }

 private:
  bool map_;
  std::string program_;
  testing_support::TempDirectory dir_;
  BaseBytes new_base_;
};

// Where the program stands when the signal comes.
enum class Moment {
  kAtTheFirstCodePrompt,  // the partial files open, nothing written
  kBetweenPasses,         // after a pass over the code-5 lines
  kInAPass,               // held in a pass of all lines by its full output pipe
};

struct SignalCase {
  const char* id;
  Moment moment;
  int signal_number;
};

const SignalCase kSignals[] = {
    {"SIGKILL at the first code prompt", Moment::kAtTheFirstCodePrompt, SIGKILL},
    {"SIGKILL between passes", Moment::kBetweenPasses, SIGKILL},
    {"SIGKILL in a pass", Moment::kInAPass, SIGKILL},
    {"SIGINT at the first code prompt", Moment::kAtTheFirstCodePrompt, SIGINT},
    {"SIGINT in a pass", Moment::kInAPass, SIGINT},
    {"SIGTERM between passes", Moment::kBetweenPasses, SIGTERM},
    {"SIGTERM in a pass", Moment::kInAPass, SIGTERM},
    {"SIGHUP at the first code prompt", Moment::kAtTheFirstCodePrompt, SIGHUP},
    {"SIGQUIT in a pass", Moment::kInAPass, SIGQUIT},
};

void RunSignalCase(const Scene& scene, const SignalCase& row, const std::string& id,
                   const std::string& output) {
  scene.PutOldBase(output);
  LiveRun run(scene.Program(), scene.Path());
  ASSERT_TRUE(run.Started()) << id;
  run.Send(scene.Dialogue(output));
  ASSERT_TRUE(run.ReadUntil(kCodePrompt)) << id << ": no code prompt";
  if (row.moment == Moment::kBetweenPasses) {
    run.Send("5\n");
    ASSERT_TRUE(run.ReadUntil(kCodePrompt, 2)) << id << ": no second code prompt";
  } else if (row.moment == Moment::kInAPass) {
    run.Send("-1\n");
    ASSERT_TRUE(run.WaitUntilOutputIsFull()) << id << ": the pass never filled its output";
    // Points are on their way into the partial file, the old base untouched.
    std::error_code error;
    EXPECT_GT(fs::file_size(scene.Path() / (output + ".LSF.partial"), error), 0u)
        << id << " " << error.message();
  }
  EXPECT_EQ(scene.StateOf(output), BaseState::kOld) << id << ": the old base changed before the signal";
  run.Signal(row.signal_number);
  const Exit exit = run.Wait();

  EXPECT_EQ(scene.StateOf(output), BaseState::kOld)
      << id << ": the output is " << Name(scene.StateOf(output));
  if (row.signal_number == SIGKILL) {
    EXPECT_EQ(exit.signal, SIGKILL) << id;
    // What the killed run left is replaced by the next run into the base.
    LiveRun next(scene.Program(), scene.Path());
    next.Send(scene.Dialogue(output) + "-1\n");
    const Exit next_exit = next.Wait();
    EXPECT_TRUE(next_exit.exited && next_exit.code == 0) << id << ": the next run\n" << next.Err();
    EXPECT_EQ(scene.StateOf(output), BaseState::kNew) << id << ": after the next run";
  } else {
    EXPECT_TRUE(exit.exited) << id << ": ended by signal " << exit.signal;
    EXPECT_EQ(exit.code, 128 + row.signal_number) << id;
    EXPECT_EQ(run.Err(), kInterrupted) << id;
  }
  EXPECT_EQ(faults::PartialFilesLeft(scene.Path(), output), "") << id;
}

// One scene for each program, made once for all cases; each case writes
// its own output base.
class Interruptions : public testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    // Answers written to a program that has ended must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    for (const bool map : {false, true}) scenes_[map] = std::make_unique<Scene>(map);
  }
  static void TearDownTestSuite() { scenes_.clear(); }
  const Scene& TheScene() const { return *scenes_.at(GetParam()); }
  std::string Id(const char* what) const {
    return std::string(what) + (GetParam() ? " (takvur)" : " (borven)");
  }

 private:
  static inline std::map<bool, std::unique_ptr<Scene>> scenes_;
};

TEST_P(Interruptions, ASignalLeavesTheOldBaseWhole) {
  int number = 0;
  for (const SignalCase& row : kSignals)
    RunSignalCase(TheScene(), row, Id(row.id), "OUT" + std::to_string(++number));
}

// Limits of the system met on the way. A file size limit: SIGXFSZ keeps its
// default action (to kill) in the child, the program ignores it itself and
// reports the write that failed. An output that stops being read, as in
// "borven | head -c 300": what can no longer be shown is dropped and the run
// finishes its base.
struct LimitCase {
  const char* id;
  const char* output;
  rlim_t file_size_limit;  // 0: none
  bool output_closed;      // after the first 300 bytes, before any answer
  int exit_code;
  std::string err;
  BaseState state;
};

const LimitCase kLimits[] = {
    {"file size limit", "LIMIT", 200000, false, 1, "File too large: LIMIT.LSF\n" + faults::kNotChanged + "\n",
     BaseState::kOld},
    {"output closed", "CLOSED", 0, true, 0, "", BaseState::kNew},
};

TEST_P(Interruptions, ALimitOfTheSystemEndsTheRunWithTheOldBaseOrTheNew) {
  const Scene& scene = TheScene();
  for (const LimitCase& row : kLimits) {
    const std::string id = Id(row.id);
    scene.PutOldBase(row.output);
    LiveRun run(scene.Program(), scene.Path(), row.file_size_limit);
    if (row.output_closed) {
      // The title screen comes before the first prompt waits for its answer.
      ASSERT_TRUE(run.ReadBytes(300)) << id;
      run.CloseOutput();
    }
    run.Send(scene.Dialogue(row.output) + "-1\n");
    const Exit exit = run.Wait();
    EXPECT_TRUE(exit.exited && exit.code == row.exit_code)
        << id << ": status " << exit.code << ", signal " << exit.signal;
    EXPECT_EQ(run.Err(), row.err) << id;
    EXPECT_EQ(scene.StateOf(row.output), row.state)
        << id << ": the output is " << Name(scene.StateOf(row.output));
    EXPECT_EQ(faults::PartialFilesLeft(scene.Path(), row.output), "") << id;
  }
}

TEST_P(Interruptions, ASecondRunIntoTheSameBaseIsRefused) {
  const std::string output = "TWICE";
  const Scene& scene = TheScene();
  scene.PutOldBase(output);
  LiveRun first(scene.Program(), scene.Path());
  first.Send(scene.Dialogue(output));
  ASSERT_TRUE(first.ReadUntil(kCodePrompt)) << Id("first run");

  LiveRun second(scene.Program(), scene.Path());
  second.Send(scene.Dialogue(output) + "-1\n");
  const Exit refused = second.Wait();
  EXPECT_TRUE(refused.exited && refused.code == 1) << Id("second run") << ": signal " << refused.signal;
  EXPECT_EQ(second.Err(), kInUse);
  EXPECT_EQ(scene.StateOf(output), BaseState::kOld) << Name(scene.StateOf(output));
  EXPECT_EQ(faults::PartialFilesLeft(scene.Path(), output), "TWICE.NDX.partial TWICE.LSF.partial ")
      << "the first run's files are left to it";

  first.Send("-1\n");
  const Exit finished = first.Wait();
  EXPECT_TRUE(finished.exited && finished.code == 0) << Id("first run") << "\n" << first.Err();
  EXPECT_EQ(scene.StateOf(output), BaseState::kNew) << Name(scene.StateOf(output));
  EXPECT_EQ(faults::PartialFilesLeft(scene.Path(), output), "");
}

INSTANTIATE_TEST_SUITE_P(BothFilters, Interruptions, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "takvur" : "borven";
                         });

}  // namespace
