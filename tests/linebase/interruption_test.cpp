// The built linebase ended before its end: by the ending signals in the
// middle of a write, by the file size limit, by a kill that leaves its files
// to the next run, by a reader of its report that has read enough, and by a
// second run into the same output. The moment is taken when the run's
// partial file appears: the run is stopped there (SIGSTOP), looked at, and
// then signalled. Only the child started is signalled, by its pid.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "linebase_support.h"

namespace linebase_test {
namespace {

using testing_support::TempDirectory;
namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(60);  // a run that takes longer hangs

struct Ending {
  bool exited = false;  // else killed by a signal
  int status = -1;
  std::string err;
};

// linebase started in the folder, its standard output to a file (or to a
// pipe whose reader is gone), its errors to a file.
class Child {
 public:
  Child(const fs::path& directory, const std::vector<std::string>& arguments, rlim_t file_size_limit = 0,
        bool output_to_closed_pipe = false)
      : err_path_(directory / "child-stderr.txt") {
    int pipe_ends[2] = {-1, -1};
    if (output_to_closed_pipe && ::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = output_to_closed_pipe ? pipe_ends[1]
                                            : ::open((directory / "child-stdout.txt").c_str(),
                                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (::chdir(directory.c_str()) != 0 || out < 0 || err < 0) ::_exit(126);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // The signals as a shell leaves them to a program it starts.
      for (const int signal_number : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(signal_number, SIG_DFL);
      }
      if (file_size_limit != 0) {
        const struct rlimit limit { file_size_limit, file_size_limit };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      std::vector<std::string> words = arguments;
      std::string program = LINEBASE_PATH;
      std::vector<char*> argv = {program.data()};
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    if (output_to_closed_pipe) {
      ::close(pipe_ends[0]);
      ::close(pipe_ends[1]);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits until the file appears, and stops the run there; false when the
  // run ends first.
  bool StopWhenThere(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!fs::exists(fs::symlink_status(file))) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int status = 0;
    return ::kill(pid_, SIGSTOP) == 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }

  void Signal(int signal_number) {
    ::kill(pid_, signal_number);
    ::kill(pid_, SIGCONT);
  }

  Ending Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pid_ = -1;
    Ending ending;
    ending.exited = WIFEXITED(status);
    ending.status = ending.exited ? WEXITSTATUS(status) : -1;
    ending.err = ReadText(err_path_);
    fs::remove(err_path_);
    fs::remove(err_path_.parent_path() / "child-stdout.txt");
    return ending;
  }

 private:
  fs::path err_path_;
  pid_t pid_ = -1;
};

// Every entry of the folder (and of the folders in it), by the size and a
// hash of its bytes; "/" for a folder.
std::map<std::string, std::string> Snapshot(const fs::path& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::string& shown = entries[fs::relative(entry.path(), directory)];
    if (!entry.is_regular_file()) {
      shown = "/";
      continue;
    }
    const std::string bytes = ReadText(entry.path());
    shown = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return entries;
}

// A base of some 800,000 points, its GeoJSON export, and old outputs
// that a run must leave as they were.
class Interruption : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new TempDirectory;
    const std::string command = std::string("'") + MAKE_SAMPLE_PATH + "' '" + Place().string() + "' 300";
    ASSERT_EQ(std::system((command + " > /dev/null").c_str()), 0);
    ASSERT_EQ(LinebaseProgram(Place(), {"export", "COAST", "coast.geojson"}).status, 0);
    ASSERT_EQ(LinebaseProgram(Place(), {"import", "coast.geojson", "COPY", "--drawing"}).status, 0);
    testing_support::WriteText(Place() / "out.geojson", "an old export\n");
    testing_support::WriteText(Place() / "out.html", "an old page\n");
    fs::remove(Place() / "KCOAST.NDX");
    fs::remove(Place() / "KCOAST.LSF");
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  static fs::path Place() { return source_->Path(); }

  // A folder of the run's own, a copy of the shared one.
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(Place())) {
      fs::copy(entry.path(), directory_.Path() / entry.path().filename(), fs::copy_options::recursive);
    }
  }
  const fs::path& Folder() const { return directory_.Path(); }

 private:
  static inline TempDirectory* source_ = nullptr;
  TempDirectory directory_;
};

struct SignalCase {
  const char* id;
  std::vector<std::string> arguments;
  const char* appears;  // the file that shows the run is writing
  int signal;
};

const SignalCase kSignalCases[] = {
    {"a GeoJSON export", {"export", "COAST", "out.geojson"}, "out.geojson.partial", SIGTERM},
    {"a GeoPackage export", {"export", "COAST", "out.gpkg"}, "out.gpkg.partial.d/out.gpkg", SIGINT},
    {"Shapefiles into a folder of their own",
     {"export", "COAST", "shapes", "--format", "ESRI Shapefile"},
     "shapes.partial.d/shapes/COAST.shp",
     SIGHUP},
    {"an import over an old base",
     {"import", "coast.geojson", "COPY", "--drawing", "--overwrite"},
     "COPY.NDX.partial",
     SIGQUIT},
    {"a view", {"view", "COAST", "out.html"}, "out.html.partial", SIGTERM},
};

TEST_F(Interruption, TheEndingSignalsRemoveWhatTheRunWroteAndSaySo) {
  for (const SignalCase& row : kSignalCases) {
    SCOPED_TRACE(row.id);
    const std::map<std::string, std::string> before = Snapshot(Folder());
    Child child(Folder(), row.arguments);
    ASSERT_TRUE(child.StopWhenThere(Folder() / row.appears)) << "the run ended before it wrote";
    child.Signal(row.signal);
    const Ending ending = child.Wait();
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.status, 128 + row.signal);
    EXPECT_EQ(ending.err, "linebase: INTERRUPTED\n");
    EXPECT_EQ(Snapshot(Folder()), before);
  }
}

struct LimitCase {
  const char* id;
  std::vector<std::string> arguments;
  const char* message;  // standard error holds it
};

const LimitCase kLimitCases[] = {
    {"a GeoJSON export",
     {"export", "COAST", "out.geojson"},
     "linebase: cannot write out.geojson: File too large\n"},
    {"a GeoPackage export",
     {"export", "COAST", "out.gpkg"},
     "linebase: cannot write out.gpkg: File too large\n"},
    // GDAL's FlatGeobuf and GML writers do not check their writes.
    {"a FlatGeobuf export",
     {"export", "COAST", "out.fgb"},
     "linebase: cannot write out.fgb: File too large\n"},
    {"a GML export", {"export", "COAST", "out.gml"}, "linebase: cannot write out.gml: File too large\n"},
    {"an import", {"import", "coast.geojson", "NEW", "--drawing"}, "File too large: NEW.LSF\n"},
};

TEST_F(Interruption, AFileSizeLimitFailsTheWriteWithAMessage) {
  constexpr rlim_t kLimit = 256 * 1024;
  for (const LimitCase& row : kLimitCases) {
    SCOPED_TRACE(row.id);
    const std::map<std::string, std::string> before = Snapshot(Folder());
    Child child(Folder(), row.arguments, kLimit);
    const Ending ending = child.Wait();
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.status, 1);
    EXPECT_TRUE(ending.err.ends_with(row.message)) << ending.err;
    EXPECT_EQ(Snapshot(Folder()), before);
  }
}

TEST_F(Interruption, ASecondExportIntoTheOutputOfARunningOneIsRefused) {
  Child first(Folder(), {"export", "COAST", "out.gpkg"});
  ASSERT_TRUE(first.StopWhenThere(Folder() / "out.gpkg.partial.d" / "out.gpkg"));
  for (const std::vector<std::string>& second :
       {std::vector<std::string>{"export", "COAST", "out.gpkg"},
        std::vector<std::string>{"export", "COPY", "out.gpkg", "--format", "GeoJSON"}}) {
    const ProgramRun run = LinebaseProgram(Folder(), second);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "linebase: cannot create out.gpkg: In use by another run\n");
  }
  first.Signal(SIGCONT);
  const Ending ending = first.Wait();
  EXPECT_EQ(ending.status, 0) << ending.err;
  EXPECT_FALSE(fs::exists(Folder() / "out.gpkg.partial"));
  EXPECT_FALSE(fs::exists(Folder() / "out.gpkg.partial.d"));
  EXPECT_EQ(LinebaseProgram(Folder(), {"import", "out.gpkg", "BACK", "--drawing"}).status, 0);
  EXPECT_EQ(testing_support::ReadFile(Folder() / "BACK.LSF"),
            testing_support::ReadFile(Folder() / "COAST.LSF"));
}

TEST_F(Interruption, TheNextRunRemovesWhatAKilledRunLeft) {
  for (const char* output : {"out.gpkg", "out.geojson"}) {
    SCOPED_TRACE(output);
    const std::string partial = std::string(output) + ".partial";
    const fs::path appears =
        std::string(output) == "out.gpkg" ? Folder() / (partial + ".d") / output : Folder() / partial;
    {
      Child killed(Folder(), {"export", "COAST", output});
      ASSERT_TRUE(killed.StopWhenThere(appears));
      killed.Signal(SIGKILL);
      EXPECT_FALSE(killed.Wait().exited);
    }
    ASSERT_TRUE(fs::exists(appears)) << "a kill leaves the run's files";
    const ProgramRun next = LinebaseProgram(Folder(), {"export", "COAST", output});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_FALSE(fs::exists(Folder() / partial));
    EXPECT_FALSE(fs::exists(Folder() / (partial + ".d")));
  }
}

// As before the handler: no message, the status of SIGPIPE.
TEST_F(Interruption, AReaderThatHasReadEnoughEndsTheRunQuietly) {
  Child child(Folder(), {"dump", "COAST"}, 0, true);
  const Ending ending = child.Wait();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 128 + SIGPIPE);
  EXPECT_EQ(ending.err, "");
}

}  // namespace
}  // namespace linebase_test
