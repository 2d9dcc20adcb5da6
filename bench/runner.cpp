// The whole-run benchmark of borven and takvur against their peers.
//
//   thinning_bench run LAUNCHER BORVEN TAKVUR LINEBASE BASE_BORVEN BASE_TAKVUR DIRECTORY [--quick]
//       makes the bases in DIRECTORY, runs both programs on them with piped
//       answers, on all threads and on one (LINE_THINNING_THREADS=1), and
//       the baseline programs (the sequential code before the threads) on
//       the largest bases; runs the peers on the same lines; compares the
//       threaded outputs with the one-thread outputs byte for byte (a
//       difference fails the benchmark); the same on the bases shaped like a
//       real shoreline archive, with linebase compare and view of their
//       outputs; prints the tables and the targets.
//   thinning_bench make DIRECTORY POINTS
//       only makes the bases BDn/MBn (n = POINTS) and the parameter file, and
//       prints the tolerances, for profiling by hand.
//   thinning_bench make-real DIRECTORY [DIVISOR]
//       the same for the bases shaped like a real shoreline archive, BDREAL
//       and MBREAL (every count divided by DIVISOR, when given).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <tbb/info.h>

#include "bench/bases.h"
#include "bench/peers.h"
#include "core/line_data_base.h"
#include "platform/failure.h"
#include "platform/posix_files.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kKeptShare = 0.10;
constexpr std::uint64_t kGeneratorStart = 20260601;
constexpr double kMiB = 1024.0 * 1024.0;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string Text(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct ChildRun {
  double seconds = 0;
  double peak_rss_bytes = 0;
  bool finished = true;  // false: stopped at its limit of processor time
};

// One whole run of a program in `directory` with the answers piped to it,
// through the launcher: the wall time from fork to reaping and the peak
// resident set of the program alone.
// threads: the value of LINE_THINNING_THREADS, empty for none (all cores).
// cpu_limit: seconds of processor time after which the program is stopped
// (0: none); a run so stopped is returned as not finished. arguments: the
// program's command line after its name.
ChildRun RunProgram(const std::string& launcher, const std::string& program, const std::string& directory,
                    const std::string& answers, const std::string& threads, int cpu_limit = 0,
                    const std::vector<std::string>& arguments = {}) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  const std::string log = directory + "/stderr.log";
  const std::string result = directory + "/launch.result";
  std::remove(result.c_str());
  std::vector<std::string> command = {launcher, result, program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> command_line;
  for (std::string& word : command) command_line.push_back(word.data());
  command_line.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(pipe_ends[0], STDIN_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    const int error = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(error, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    if (cpu_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(cpu_limit), static_cast<rlim_t>(cpu_limit) + 1};
      if (::setrlimit(RLIMIT_CPU, &limit) != 0) ::_exit(126);
    }
    if (threads.empty()) {
      ::unsetenv("LINE_THINNING_THREADS");
    } else {
      ::setenv("LINE_THINNING_THREADS", threads.c_str(), 1);
    }
    ::execv(launcher.c_str(), command_line.data());
    ::_exit(127);
  }
  ::close(pipe_ends[0]);
  (void)!::write(pipe_ends[1], answers.data(), answers.size());
  ::close(pipe_ends[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildRun run;
  long rss_kb = 0;
  int exit_status = -1;
  std::FILE* file = std::fopen(result.c_str(), "r");
  const bool read =
      file != nullptr && std::fscanf(file, "%lf %ld %d", &run.seconds, &rss_kb, &exit_status) == 3;
  if (file != nullptr) std::fclose(file);
  run.peak_rss_bytes = static_cast<double>(rss_kb) * 1024.0;
  // The launcher writes 128 for a program ended by a signal: at the limit,
  // SIGXCPU.
  if (cpu_limit > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && read && exit_status == 128) {
    run.finished = false;
    return run;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read || exit_status != 0) {
    std::ifstream errors(log);
    std::string line, all;
    while (std::getline(errors, line)) all += line + "\n";
    throw std::runtime_error(program + " failed: " + all);
  }
  return run;
}

void RemoveBase(const std::string& name) {
  std::remove((name + ".NDX").c_str());
  std::remove((name + ".LSF").c_str());
}

// Point records written into an output base, from its header.
template <typename T>
double PointsWritten(const std::string& name) {
  platform::PosixFileSystem files;
  core::LineDataBase<T> base(files, name, core::LineDataBase<T>::Use::kInput);
  const double used = base.ReadBaseHeaders().PointRecordsUsed;
  base.Close();
  return used - core::kReservedPointRecords;
}

struct ProgramFigures {
  double seconds = 0;   // median wall time
  double peak_rss = 0;  // largest of the runs
  double kept = 0;      // output points / input points
};

std::string FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output base's two files, to compare runs by.
std::string BaseBytes(const std::string& name) {
  return FileBytes(name + ".NDX") + "|" + FileBytes(name + ".LSF");
}

// The runs of one program on one base; the output of the last run is left
// in `output`.
template <typename T>
ProgramFigures RunRepeatedly(const std::string& launcher, const std::string& program,
                             const std::string& directory, const std::string& output,
                             const std::string& answers, int repetitions, double points,
                             const std::string& threads) {
  std::vector<double> times;
  ProgramFigures figures;
  for (int r = 0; r < repetitions; ++r) {
    RemoveBase(directory + "/" + output);
    const ChildRun run = RunProgram(launcher, program, directory, answers, threads);
    times.push_back(run.seconds);
    figures.peak_rss = std::max(figures.peak_rss, run.peak_rss_bytes);
  }
  figures.seconds = Median(times);
  figures.kept = PointsWritten<T>(directory + "/" + output) / points;
  return figures;
}

// A program on all threads and on one, and the byte comparison of their
// outputs; a difference stops the benchmark. The output is removed, or kept
// for what looks into it.
template <typename T>
void RunBothWays(const std::string& launcher, const std::string& program, const std::string& directory,
                 const std::string& output, const std::string& answers, int repetitions, double points,
                 ProgramFigures& threaded, ProgramFigures& one_thread, bool keep_output = false) {
  const std::string base = directory + "/" + output;
  one_thread = RunRepeatedly<T>(launcher, program, directory, output, answers, repetitions, points, "1");
  const std::string sequential = BaseBytes(base);
  threaded = RunRepeatedly<T>(launcher, program, directory, output, answers, repetitions, points, "");
  const bool same = BaseBytes(base) == sequential;
  if (!keep_output) RemoveBase(base);
  if (!same) throw std::runtime_error(program + ": the output on all threads differs from the output on one");
}

// A drawing base of one zigzag line whose amplitude grows along it, so that
// every split of the thinning lands next to an end of its segment: the
// search for the farthest point is then quadratic in the points.
void WriteZigzagBase(const std::string& name, std::int32_t points) {
  platform::PosixFileSystem files;
  RemoveBase(name);
  core::DrawingDataBase base(files, name, core::DrawingDataBase::Use::kOutput);
  core::LineWriter<float> writer(base);
  std::vector<float> x(static_cast<std::size_t>(points)), y(static_cast<std::size_t>(points));
  for (std::int32_t i = 0; i < points; ++i) {
    x[static_cast<std::size_t>(i)] = static_cast<float>(i);
    y[static_cast<std::size_t>(i)] = static_cast<float>((i % 2 ? 1.0 : -1.0) * (1.0 + i / 1024.0));
  }
  writer.WriteLine(x.data(), y.data(), points, core::LineIndexRecord{0, 0, 5, 0, 0});
  writer.WriteHeaders(core::BaseHeaders<float>{});
  base.Close();
}

// A linebase command on all threads: the median wall time and the largest
// peak resident set of its runs.
struct ToolFigures {
  double seconds = 0;
  double peak_rss = 0;
};

ToolFigures RunTool(const std::string& launcher, const std::string& tool, const std::string& directory,
                    const std::vector<std::string>& arguments, int repetitions) {
  std::vector<double> times;
  ToolFigures figures;
  for (int r = 0; r < repetitions; ++r) {
    const ChildRun run = RunProgram(launcher, tool, directory, "", "", 0, arguments);
    times.push_back(run.seconds);
    figures.peak_rss = std::max(figures.peak_rss, run.peak_rss_bytes);
  }
  figures.seconds = Median(times);
  return figures;
}

struct SizeRow {
  std::string label;
  bench::BaseStats stats;
  ProgramFigures borven, takvur;            // all threads
  ProgramFigures borven_one, takvur_one;    // LINE_THINNING_THREADS=1
  ProgramFigures borven_base, takvur_base;  // the sequential code before the threads
  double geos_seconds = 0, geos_kept = 0;
  double proj_seconds = 0;
  std::int64_t geos_points = 0, proj_points = 0;
};

std::string SizeLabel(std::int64_t points) {
  if (points >= 1000000) return std::to_string(points / 1000000) + "M";
  return std::to_string(points / 1000) + "k";
}

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

int Run(const std::string& launcher, const std::string& borven, const std::string& takvur,
        const std::string& linebase, const std::string& base_borven, const std::string& base_takvur,
        const std::string& directory, bool quick) {
  const std::vector<std::int64_t> sizes = quick ? std::vector<std::int64_t>{100000, 1000000}
                                                : std::vector<std::int64_t>{100000, 1000000, 10000000};
  const int repetitions = quick ? 3 : 5;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int threads = tbb::info::default_concurrency();  // what the programs take with the variable unset

  std::printf("machine: %d cores, %s; the programs run on %d threads (all the cores they may use) and on 1\n",
              cores, CpuModel().c_str(), threads);
  const double tolerance = bench::CalibrateTolerance(kKeptShare, false);
  const std::string drawing_tolerance = Text("%.6g", tolerance);
  const std::string map_tolerance = Text("%.6g", bench::CalibrateTolerance(kKeptShare, true));
  std::printf(
      "tolerance: borven %s drawing units, takvur %s m (transverse Mercator, km axes); "
      "%d runs each, median\n\n",
      drawing_tolerance.c_str(), map_tolerance.c_str(), repetitions);
  std::fflush(stdout);

  const auto answers_of = [&](const std::string& drawing, const std::string& map) {
    return std::pair(drawing + "\nOUTB\n" + drawing_tolerance + "\n-1\n",
                     map + "\nOUTM\nTMKM.PRM\n" + map_tolerance + "\n-1\n");
  };
  // The peers on the same lines.
  const auto run_peers = [&](SizeRow& row, const std::string& drawing, const std::string& map) {
    const bench::PeerResult geos = bench::RunGeos(drawing, tolerance, repetitions);
    row.geos_seconds = Median(geos.seconds);
    row.geos_points = geos.points;
    row.geos_kept = static_cast<double>(geos.kept) / static_cast<double>(geos.points);
    const bench::PeerResult proj = bench::RunProj(map, repetitions);
    row.proj_seconds = Median(proj.seconds);
    row.proj_points = proj.points;
  };

  std::vector<SizeRow> rows;
  for (const std::int64_t size : sizes) {
    SizeRow row;
    row.label = SizeLabel(size);
    const std::string drawing = "BD" + row.label, map = "MB" + row.label;
    row.stats = bench::WriteBases(size, kGeneratorStart, directory + "/" + drawing, directory + "/" + map,
                                  directory + "/TMKM.PRM");
    const double points = static_cast<double>(row.stats.points);
    const auto [borven_answers, takvur_answers] = answers_of(drawing, map);
    RunBothWays<float>(launcher, borven, directory, "OUTB", borven_answers, repetitions, points, row.borven,
                       row.borven_one);
    RunBothWays<double>(launcher, takvur, directory, "OUTM", takvur_answers, repetitions, points, row.takvur,
                        row.takvur_one);
    if (size == sizes.back()) {
      row.borven_base = RunRepeatedly<float>(launcher, base_borven, directory, "OUTB", borven_answers,
                                             repetitions, points, "");
      row.takvur_base = RunRepeatedly<double>(launcher, base_takvur, directory, "OUTM", takvur_answers,
                                              repetitions, points, "");
      RemoveBase(directory + "/OUTB");
      RemoveBase(directory + "/OUTM");
    }
    run_peers(row, directory + "/" + drawing, directory + "/" + map);
    RemoveBase(directory + "/" + drawing);
    RemoveBase(directory + "/" + map);
    rows.push_back(row);
    std::printf("  %s done: %lld lines, %lld points (%lld in thinned lines), longest line %lld\n",
                row.label.c_str(), static_cast<long long>(row.stats.lines),
                static_cast<long long>(row.stats.points), static_cast<long long>(row.stats.thinned_points),
                static_cast<long long>(row.stats.longest_line));
    std::fflush(stdout);
  }

  // The bases shaped like a real shoreline archive (a tenth of them for a
  // quick run): the filters both ways, the peers, and linebase compare and
  // view of the filters' outputs.
  SizeRow real;
  real.label = quick ? "real/10" : "real";
  real.stats =
      bench::WriteRealShapedBases(quick ? bench::RealShape{}.Scaled(10) : bench::RealShape{}, kGeneratorStart,
                                  directory + "/BDREAL", directory + "/MBREAL", directory + "/TMKM.PRM");
  {
    const double points = static_cast<double>(real.stats.points);
    const auto [borven_answers, takvur_answers] = answers_of("BDREAL", "MBREAL");
    RunBothWays<float>(launcher, borven, directory, "OUTB", borven_answers, repetitions, points, real.borven,
                       real.borven_one, true);
    RunBothWays<double>(launcher, takvur, directory, "OUTM", takvur_answers, repetitions, points, real.takvur,
                        real.takvur_one, true);
    run_peers(real, directory + "/BDREAL", directory + "/MBREAL");
  }
  const int tool_repetitions = quick ? 1 : 3;
  const ToolFigures compare_drawing =
      RunTool(launcher, linebase, directory, {"compare", "BDREAL", "OUTB"}, tool_repetitions);
  const ToolFigures compare_map =
      RunTool(launcher, linebase, directory, {"compare", "MBREAL", "OUTM"}, tool_repetitions);
  const ToolFigures view_drawing =
      RunTool(launcher, linebase, directory, {"view", "BDREAL", "OUTB", "VIEWB.html"}, tool_repetitions);
  for (const char* base : {"BDREAL", "MBREAL", "OUTB", "OUTM"}) RemoveBase(directory + "/" + base);
  std::remove((directory + "/VIEWB.html").c_str());
  std::printf(
      "  %s done: %lld lines, %lld points (%lld in thinned lines), longest line %lld; %.1f%% of the lines "
      "under 100 points, %.1f%% under 1000\n",
      real.label.c_str(), static_cast<long long>(real.stats.lines), static_cast<long long>(real.stats.points),
      static_cast<long long>(real.stats.thinned_points), static_cast<long long>(real.stats.longest_line),
      100.0 * static_cast<double>(real.stats.lines_under_100) / static_cast<double>(real.stats.lines),
      100.0 * static_cast<double>(real.stats.lines_under_1000) / static_cast<double>(real.stats.lines));
  std::fflush(stdout);

  // One zigzag line, on all threads, on one, and by the sequential code,
  // which takes minutes for a million points (quadratic in the points): it
  // is stopped after a minute of processor time, and the ratio is then at
  // most the time on all threads over that minute.
  const std::int32_t zigzag_points = quick ? 200000 : 1000000;
  const int zigzag_base_limit = quick ? 10 : 60;
  const std::string zigzag = directory + "/ZIGZAG";
  WriteZigzagBase(zigzag, zigzag_points);
  const std::string zigzag_answers = "ZIGZAG\nOUTZ\n0.5\n-1\n";
  const double zigzag_threaded = RunProgram(launcher, borven, directory, zigzag_answers, "").seconds;
  const std::string zigzag_output = BaseBytes(directory + "/OUTZ");
  const double zigzag_one = RunProgram(launcher, borven, directory, zigzag_answers, "1").seconds;
  const bool zigzag_same = BaseBytes(directory + "/OUTZ") == zigzag_output;
  RemoveBase(directory + "/OUTZ");
  const ChildRun zigzag_base =
      RunProgram(launcher, base_borven, directory, zigzag_answers, "", zigzag_base_limit);
  const bool zigzag_base_same = !zigzag_base.finished || BaseBytes(directory + "/OUTZ") == zigzag_output;
  RemoveBase(directory + "/OUTZ");
  RemoveBase(zigzag);
  if (!zigzag_same)
    throw std::runtime_error("borven: the zigzag on all threads differs from the zigzag on one");
  if (!zigzag_base_same) throw std::runtime_error("borven: the zigzag differs from the sequential code's");
  std::printf("  zigzag done: one line of %d points, all kept\n", zigzag_points);

  std::printf(
      "\nkept: points written / points read, copied lines included; GEOS: points of the simplified lines /"
      " points given\nthe output on all threads is the output on one thread, byte for byte, in every run\n");
  // Today's bases and, last, the real-shaped ones.
  std::vector<const SizeRow*> shown;
  for (const SizeRow& row : rows) shown.push_back(&row);
  shown.push_back(&real);
  std::printf("\nborven (drawing base, whole run) vs GEOS GEOSSimplify_r (same lines, in memory)\n");
  std::printf("%-7s %10s %9s %9s %12s %8s %8s %7s | %10s %7s %7s\n", "size", "points", "borven s", "1 thread",
              "points/s", "RSS MB", "1t MB", "kept", "GEOS s", "kept", "ratio");
  for (const SizeRow* row : shown) {
    const double points = static_cast<double>(row->stats.points);
    std::printf("%-7s %10lld %9.3f %9.3f %12.3e %8.2f %8.2f %6.1f%% | %10.3f %6.1f%% %7.3f\n",
                row->label.c_str(), static_cast<long long>(row->stats.points), row->borven.seconds,
                row->borven_one.seconds, points / row->borven.seconds, row->borven.peak_rss / kMiB,
                row->borven_one.peak_rss / kMiB, 100.0 * row->borven.kept, row->geos_seconds,
                100.0 * row->geos_kept, row->borven.seconds / row->geos_seconds);
  }
  std::printf(
      "\ntakvur (map base, transverse Mercator, whole run) vs PROJ proj_trans_generic fwd+inv (+approx)\n");
  std::printf("%-7s %10s %9s %9s %12s %8s %8s %7s | %10s %10s %7s\n", "size", "points", "takvur s",
              "1 thread", "points/s", "RSS MB", "1t MB", "kept", "projected", "PROJ s", "ratio");
  for (const SizeRow* row : shown) {
    const double points = static_cast<double>(row->stats.points);
    std::printf("%-7s %10lld %9.3f %9.3f %12.3e %8.2f %8.2f %6.1f%% | %10lld %10.3f %7.3f\n",
                row->label.c_str(), static_cast<long long>(row->stats.points), row->takvur.seconds,
                row->takvur_one.seconds, points / row->takvur.seconds, row->takvur.peak_rss / kMiB,
                row->takvur_one.peak_rss / kMiB, 100.0 * row->takvur.kept,
                static_cast<long long>(row->proj_points), row->proj_seconds,
                row->takvur.seconds / row->proj_seconds);
  }
  std::printf("\nlinebase on the %s bases and the outputs above (%d run%s, median)\n", real.label.c_str(),
              tool_repetitions, tool_repetitions == 1 ? "" : "s");
  const auto tool_row = [](const char* what, const ToolFigures& figures) {
    std::printf("  %-34s %8.3f s %8.2f MB\n", what, figures.seconds, figures.peak_rss / kMiB);
  };
  tool_row("compare BDREAL OUTB (drawing)", compare_drawing);
  tool_row("compare MBREAL OUTM (map)", compare_map);
  tool_row("view BDREAL OUTB VIEWB.html", view_drawing);

  const SizeRow& large = rows.back();
  const double borven_geos = large.borven.seconds / large.geos_seconds;
  const double takvur_proj = large.takvur.seconds / large.proj_seconds;
  const double borven_speedup = large.borven_one.seconds / large.borven.seconds;
  const double takvur_speedup = large.takvur_one.seconds / large.takvur.seconds;
  const double wanted_speedup = 0.7 * threads;
  const bool many_cores = threads >= 8;
  std::printf("\ntargets (%s points; %d cores, %d threads):\n", large.label.c_str(), cores, threads);
  if (many_cores) {
    std::printf("  borven / GEOS, all threads          %7.3f   (<= 0.2)   %s\n", borven_geos,
                Verdict(borven_geos <= 0.2));
    std::printf("  takvur / PROJ, all threads          %7.3f   (<= 0.2)   %s\n", takvur_proj,
                Verdict(takvur_proj <= 0.2));
  } else {
    std::printf(
        "  borven / GEOS, all threads          %7.3f   (<= 0.2 on 8 cores or more; here the speed-up)\n",
        borven_geos);
    std::printf(
        "  takvur / PROJ, all threads          %7.3f   (<= 0.2 on 8 cores or more; here the speed-up)\n",
        takvur_proj);
  }
  // On fewer than 8 cores the whole run on all threads is held to 0.7 x
  // cores times the speed of one thread instead.
  const auto speedup = [&](const char* program, double value) {
    if (many_cores) {
      std::printf("  %s speed-up, all threads / 1    %7.2f\n", program, value);
    } else {
      std::printf("  %s speed-up, all threads / 1    %7.2f   (>= 0.7 x %d = %.2f) %s\n", program, value,
                  threads, wanted_speedup, Verdict(value >= wanted_speedup));
    }
  };
  speedup("borven", borven_speedup);
  speedup("takvur", takvur_speedup);
  std::printf("  zigzag of %d points, borven       %7.2f s (<= 30 s)  %s\n", zigzag_points, zigzag_threaded,
              Verdict(zigzag_threaded <= 30.0));
  const double zigzag_ratio = zigzag_threaded / zigzag_base.seconds;
  std::printf(
      "  zigzag, all threads / sequential  %s%7.4f   (<= 0.1)   %s  (sequential code %s %.1f s; "
      "1 thread %.2f s)\n",
      zigzag_base.finished ? "  " : "< ", zigzag_ratio, Verdict(zigzag_ratio <= 0.1),
      zigzag_base.finished ? "" : "stopped after", zigzag_base.seconds, zigzag_one);
  std::printf("  borven peak RSS, all threads        %7.2f MB (<= 64 MB) %s\n", large.borven.peak_rss / kMiB,
              Verdict(large.borven.peak_rss <= 64 * kMiB));
  std::printf("  takvur peak RSS, all threads        %7.2f MB (<= 64 MB) %s\n", large.takvur.peak_rss / kMiB,
              Verdict(large.takvur.peak_rss <= 64 * kMiB));
  const SizeRow& small = rows.front();
  const auto per_point = [](const SizeRow& row, const ProgramFigures& figures) {
    return figures.seconds / static_cast<double>(row.stats.points);
  };
  std::printf("  borven per point %s/%s, 1 thread  %7.3f   (<= 1.25)  %.1f ns vs %.1f ns\n",
              large.label.c_str(), small.label.c_str(),
              per_point(large, large.borven_one) / per_point(small, small.borven_one),
              1e9 * per_point(large, large.borven_one), 1e9 * per_point(small, small.borven_one));
  std::printf("  takvur per point %s/%s, 1 thread  %7.3f   (<= 1.25)  %.1f ns vs %.1f ns\n",
              large.label.c_str(), small.label.c_str(),
              per_point(large, large.takvur_one) / per_point(small, small.takvur_one),
              1e9 * per_point(large, large.takvur_one), 1e9 * per_point(small, small.takvur_one));
  const double borven_base = large.borven_one.seconds / large.borven_base.seconds;
  const double takvur_base = large.takvur_one.seconds / large.takvur_base.seconds;
  std::printf("  borven 1 thread / sequential code   %7.3f   (<= 1.05)  %s  (%.3f s vs %.3f s)\n",
              borven_base, Verdict(borven_base <= 1.05), large.borven_one.seconds, large.borven_base.seconds);
  std::printf("  takvur 1 thread / sequential code   %7.3f   (<= 1.05)  %s  (%.3f s vs %.3f s)\n",
              takvur_base, Verdict(takvur_base <= 1.05), large.takvur_one.seconds, large.takvur_base.seconds);

  // The targets of the real-shaped bases hold for the whole of them; a quick
  // run shows its figures only.
  std::printf("\ntargets on the %s bases (%d cores, %d threads)%s:\n", real.label.c_str(), cores, threads,
              quick ? ", figures only: the targets are for the whole bases" : "");
  const auto target = [&](const char* what, double value, const char* unit, double bound, bool applies) {
    if (quick || !applies) {
      std::printf("  %-36s %7.3f%s\n", what, value, unit);
    } else {
      std::printf("  %-36s %7.3f%s (<= %g)  %s\n", what, value, unit, bound, Verdict(value <= bound));
    }
  };
  const double scaling_bound = many_cores ? 0.2 : 0.65;
  target("borven, all threads / 1 thread", real.borven.seconds / real.borven_one.seconds, "", scaling_bound,
         true);
  target("takvur, all threads / 1 thread", real.takvur.seconds / real.takvur_one.seconds, "", scaling_bound,
         true);
  target("borven / GEOS, all threads", real.borven.seconds / real.geos_seconds, "", 0.15, many_cores);
  target("takvur / PROJ, all threads", real.takvur.seconds / real.proj_seconds, "", 0.2, many_cores);
  target("borven peak RSS, all threads / 1", real.borven.peak_rss / real.borven_one.peak_rss, "", 1.25, true);
  target("takvur peak RSS, all threads / 1", real.takvur.peak_rss / real.takvur_one.peak_rss, "", 1.25, true);
  target("borven peak RSS, all threads", real.borven.peak_rss / kMiB, " MB", 64, true);
  target("compare, drawing", compare_drawing.seconds, " s", 1.0, many_cores);
  target("compare, map", compare_map.seconds, " s", 2.0, many_cores);
  target("view of the drawing run", view_drawing.seconds, " s", 3.0, true);
  return 0;
}

// What a real-shaped base holds, as made.
void PrintRealShape(const bench::BaseStats& stats) {
  const double lines = static_cast<double>(stats.lines);
  std::printf(
      "BDREAL / MBREAL: %lld lines, %lld points (%lld in thinned lines), longest %lld; %.1f%% of the lines "
      "under 100 points, %.1f%% under 1000; %lld start where the line before ends\n",
      static_cast<long long>(stats.lines), static_cast<long long>(stats.points),
      static_cast<long long>(stats.thinned_points), static_cast<long long>(stats.longest_line),
      100.0 * static_cast<double>(stats.lines_under_100) / lines,
      100.0 * static_cast<double>(stats.lines_under_1000) / lines,
      static_cast<long long>(stats.shared_nodes));
}

int Make(const std::string& directory, std::int64_t points) {
  const std::string label = SizeLabel(points);
  const bench::BaseStats stats = bench::WriteBases(points, kGeneratorStart, directory + "/BD" + label,
                                                   directory + "/MB" + label, directory + "/TMKM.PRM");
  std::printf("BD%s / MB%s: %lld lines, %lld points, longest %lld; tolerance %.6g (borven), %.6g (takvur)\n",
              label.c_str(), label.c_str(), static_cast<long long>(stats.lines),
              static_cast<long long>(stats.points), static_cast<long long>(stats.longest_line),
              bench::CalibrateTolerance(kKeptShare, false), bench::CalibrateTolerance(kKeptShare, true));
  return 0;
}

int MakeReal(const std::string& directory, int divisor) {
  const bench::RealShape shape = divisor > 1 ? bench::RealShape{}.Scaled(divisor) : bench::RealShape{};
  const bench::BaseStats stats = bench::WriteRealShapedBases(shape, kGeneratorStart, directory + "/BDREAL",
                                                             directory + "/MBREAL", directory + "/TMKM.PRM");
  PrintRealShape(stats);
  std::printf("tolerance %.6g (borven), %.6g (takvur)\n", bench::CalibrateTolerance(kKeptShare, false),
              bench::CalibrateTolerance(kKeptShare, true));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "run" && (argc == 9 || argc == 10)) {
      const bool quick = argc == 10 && std::strcmp(argv[9], "--quick") == 0;
      return Run(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8], quick);
    }
    if (command == "make" && argc == 4) return Make(argv[2], std::atoll(argv[3]));
    if (command == "make-real" && (argc == 3 || argc == 4))
      return MakeReal(argv[2], argc == 4 ? std::atoi(argv[3]) : 1);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "thinning_bench: %s\n", failure.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: thinning_bench run LAUNCHER BORVEN TAKVUR LINEBASE BASE_BORVEN BASE_TAKVUR DIRECTORY "
               "[--quick]\n"
               "       thinning_bench make DIRECTORY POINTS\n"
               "       thinning_bench make-real DIRECTORY [DIVISOR]\n");
  return 2;
}
