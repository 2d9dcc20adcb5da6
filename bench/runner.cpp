// The whole-run benchmark of borven and takvur against their peers.
//
//   thinning_bench run LAUNCHER BORVEN TAKVUR DIRECTORY [--quick]
//       makes the bases in DIRECTORY, runs both programs on them with piped
//       answers, runs the peers on the same lines, prints the table.
//   thinning_bench make DIRECTORY POINTS
//       only makes the bases BDn/MBn (n = POINTS) and the parameter file, and
//       prints the tolerances, for profiling by hand.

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
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
};

// One whole run of a program in `directory` with the answers piped to it,
// through the launcher: the wall time from fork to reaping and the peak
// resident set of the program alone.
ChildRun RunProgram(const std::string& launcher, const std::string& program, const std::string& directory,
                    const std::string& answers) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  const std::string log = directory + "/stderr.log";
  const std::string result = directory + "/launch.result";
  std::remove(result.c_str());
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
    ::execl(launcher.c_str(), launcher.c_str(), result.c_str(), program.c_str(), static_cast<char*>(nullptr));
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
  const bool read = file != nullptr && std::fscanf(file, "%lf %ld %d", &run.seconds, &rss_kb, &exit_status) == 3;
  if (file != nullptr) std::fclose(file);
  run.peak_rss_bytes = static_cast<double>(rss_kb) * 1024.0;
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
  double seconds = 0;  // median wall time
  double peak_rss = 0;  // largest of the runs
  double kept = 0;      // output points / input points
};

template <typename T>
ProgramFigures RunRepeatedly(const std::string& launcher, const std::string& program, const std::string& directory,
                             const std::string& output, const std::string& answers, int repetitions,
                             double points) {
  std::vector<double> times;
  ProgramFigures figures;
  for (int r = 0; r < repetitions; ++r) {
    RemoveBase(directory + "/" + output);
    const ChildRun run = RunProgram(launcher, program, directory, answers);
    times.push_back(run.seconds);
    figures.peak_rss = std::max(figures.peak_rss, run.peak_rss_bytes);
  }
  figures.seconds = Median(times);
  figures.kept = PointsWritten<T>(directory + "/" + output) / points;
  RemoveBase(directory + "/" + output);
  return figures;
}

struct SizeRow {
  std::string label;
  bench::BaseStats stats;
  ProgramFigures borven, takvur;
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

int Run(const std::string& launcher, const std::string& borven, const std::string& takvur, const std::string& directory, bool quick) {
  const std::vector<std::int64_t> sizes =
      quick ? std::vector<std::int64_t>{100000, 1000000} : std::vector<std::int64_t>{100000, 1000000, 10000000};
  const int repetitions = quick ? 3 : 5;

  std::printf("machine: %u cores, %s\n", std::thread::hardware_concurrency(), CpuModel().c_str());
  const double tolerance = bench::CalibrateTolerance(kKeptShare, false);
  const std::string drawing_tolerance = Text("%.6g", tolerance);
  const std::string map_tolerance = Text("%.6g", bench::CalibrateTolerance(kKeptShare, true));
  std::printf("tolerance: borven %s drawing units, takvur %s m (transverse Mercator, km axes); "
              "%d runs each, median\n\n", drawing_tolerance.c_str(), map_tolerance.c_str(), repetitions);
  std::fflush(stdout);

  std::vector<SizeRow> rows;
  for (const std::int64_t size : sizes) {
    SizeRow row;
    row.label = SizeLabel(size);
    const std::string drawing = "BD" + row.label, map = "MB" + row.label;
    row.stats = bench::WriteBases(size, kGeneratorStart, directory + "/" + drawing, directory + "/" + map,
                                  directory + "/TMKM.PRM");
    const double points = static_cast<double>(row.stats.points);
    row.borven = RunRepeatedly<float>(launcher, borven, directory, "OUTB",
                                      drawing + "\nOUTB\n" + drawing_tolerance + "\n-1\n", repetitions, points);
    row.takvur = RunRepeatedly<double>(launcher, takvur, directory, "OUTM",
                                       map + "\nOUTM\nTMKM.PRM\n" + map_tolerance + "\n-1\n", repetitions, points);
    const bench::PeerResult geos = bench::RunGeos(directory + "/" + drawing, tolerance, repetitions);
    row.geos_seconds = Median(geos.seconds);
    row.geos_points = geos.points;
    row.geos_kept = static_cast<double>(geos.kept) / static_cast<double>(geos.points);
    const bench::PeerResult proj = bench::RunProj(directory + "/" + map, repetitions);
    row.proj_seconds = Median(proj.seconds);
    row.proj_points = proj.points;
    RemoveBase(directory + "/" + drawing);
    RemoveBase(directory + "/" + map);
    rows.push_back(row);
    std::printf("  %s done: %lld lines, %lld points (%lld in thinned lines), longest line %lld\n", row.label.c_str(),
                static_cast<long long>(row.stats.lines), static_cast<long long>(row.stats.points),
                static_cast<long long>(row.stats.thinned_points), static_cast<long long>(row.stats.longest_line));
    std::fflush(stdout);
  }

  std::printf("\nkept: points written / points read, copied lines included; GEOS: points of the simplified lines /"
              " points given\n");
  std::printf("\nborven (drawing base, whole run) vs GEOS GEOSSimplify_r (same lines, in memory)\n");
  std::printf("%-5s %10s %9s %12s %8s %7s | %10s %7s %7s\n", "size", "points", "borven s", "points/s", "RSS MB",
              "kept", "GEOS s", "kept", "ratio");
  for (const SizeRow& row : rows) {
    const double points = static_cast<double>(row.stats.points);
    std::printf("%-5s %10lld %9.3f %12.3e %8.2f %6.1f%% | %10.3f %6.1f%% %7.3f\n", row.label.c_str(),
                static_cast<long long>(row.stats.points), row.borven.seconds, points / row.borven.seconds,
                row.borven.peak_rss / kMiB, 100.0 * row.borven.kept, row.geos_seconds, 100.0 * row.geos_kept,
                row.borven.seconds / row.geos_seconds);
  }
  std::printf("\ntakvur (map base, transverse Mercator, whole run) vs PROJ proj_trans_generic fwd+inv (+approx)\n");
  std::printf("%-5s %10s %9s %12s %8s %7s | %10s %10s %7s\n", "size", "points", "takvur s", "points/s", "RSS MB",
              "kept", "projected", "PROJ s", "ratio");
  for (const SizeRow& row : rows) {
    const double points = static_cast<double>(row.stats.points);
    std::printf("%-5s %10lld %9.3f %12.3e %8.2f %6.1f%% | %10lld %10.3f %7.3f\n", row.label.c_str(),
                static_cast<long long>(row.stats.points), row.takvur.seconds, points / row.takvur.seconds,
                row.takvur.peak_rss / kMiB, 100.0 * row.takvur.kept, static_cast<long long>(row.proj_points),
                row.proj_seconds, row.takvur.seconds / row.proj_seconds);
  }

  const SizeRow& small = rows.front();
  const SizeRow& large = rows.back();
  const auto per_point = [](const SizeRow& row, const ProgramFigures& figures) {
    return figures.seconds / static_cast<double>(row.stats.points);
  };
  // Per point in memory while a line is held: its input records, two
  // coordinate arrays, the thinning's stack and kept list, its output
  // records, and for takvur the copy kept in case a projection fails; twice
  // that for the growth of the buffers.
  const double longest = static_cast<double>(large.stats.longest_line);
  const double borven_bound = 16.0 * kMiB + longest * 2.0 * (8 + 8 + 8 + 8);
  const double takvur_bound = 16.0 * kMiB + longest * 2.0 * (16 + 16 + 8 + 16 + 16);
  std::printf("\ntargets (%s):\n", large.label.c_str());
  std::printf("  borven / GEOS           %7.3f   (<= 1.0)\n", large.borven.seconds / large.geos_seconds);
  std::printf("  takvur / PROJ           %7.3f   (<= 1.0)\n", large.takvur.seconds / large.proj_seconds);
  std::printf("  borven per point %s/%s %7.3f   (<= 1.25)  %.1f ns vs %.1f ns\n", large.label.c_str(),
              small.label.c_str(), per_point(large, large.borven) / per_point(small, small.borven),
              1e9 * per_point(large, large.borven), 1e9 * per_point(small, small.borven));
  std::printf("  takvur per point %s/%s %7.3f   (<= 1.25)  %.1f ns vs %.1f ns\n", large.label.c_str(),
              small.label.c_str(), per_point(large, large.takvur) / per_point(small, small.takvur),
              1e9 * per_point(large, large.takvur), 1e9 * per_point(small, small.takvur));
  std::printf("  borven peak RSS         %7.2f MB (<= %.2f MB: 16 MB + longest line of %.0f points)\n",
              large.borven.peak_rss / kMiB, borven_bound / kMiB, longest);
  std::printf("  takvur peak RSS         %7.2f MB (<= %.2f MB)\n", large.takvur.peak_rss / kMiB, takvur_bound / kMiB);
  return 0;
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

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "run" && (argc == 6 || argc == 7)) {
      const bool quick = argc == 7 && std::strcmp(argv[6], "--quick") == 0;
      return Run(argv[2], argv[3], argv[4], argv[5], quick);
    }
    if (command == "make" && argc == 4) return Make(argv[2], std::atoll(argv[3]));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "thinning_bench: %s\n", failure.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: thinning_bench run LAUNCHER BORVEN TAKVUR DIRECTORY [--quick]\n"
               "       thinning_bench make DIRECTORY POINTS\n");
  return 2;
}
