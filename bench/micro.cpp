// Micro-benchmarks of the inner steps: the thinning of one line in single and
// double precision, the MBF codec, and ProjectPoint forward and inverse for
// every projection code the module serves.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bases.h"
#include "core/mbf.h"
#include "core/thinning.h"
#include "platform/memory_console.h"
#include "projlib/projection.h"
#include "projlib/projection_unit.h"

namespace {

// One ragged open coastline of `points` points, as in the benchmark's bases.
bench::PlaneLine Coastline(std::int32_t points) {
  bench::LineSource source(points, 4242);
  bench::PlaneLine line;
  source.OpenLine(points, line);
  return line;
}

// float: a drawing line in sheet units, as borven thins it; double: the same
// line in plane metres, as takvur thins it; each with the whole-run tolerance.
template <typename T>
constexpr bool kMap = sizeof(T) == sizeof(double);

template <typename T>
T Tolerance() {
  static const double tolerance = bench::CalibrateTolerance(0.10, kMap<T>);
  return static_cast<T>(tolerance);
}

// Each iteration copies the line back before thinning it again; the copy is
// a small share of the time and is counted in it.
template <typename T>
void ThinLineBenchmark(benchmark::State& state) {
  const auto points = static_cast<std::int32_t>(state.range(0));
  const bench::PlaneLine line = Coastline(points);
  std::vector<T> x0, y0;
  for (std::size_t k = 0; k < line.x.size(); ++k) {
    if constexpr (kMap<T>) {
      x0.push_back((line.x[k] - 0.5 * bench::kSheetSize) * bench::kMetresPerUnit);
      y0.push_back(bench::kRegionSouthKm * 1000.0 + line.y[k] * bench::kMetresPerUnit);
    } else {
      x0.push_back(static_cast<T>(line.x[k]));
      y0.push_back(static_cast<T>(line.y[k]));
    }
  }
  std::vector<T> x(x0.size()), y(y0.size());
  const T tolerance = Tolerance<T>();
  const T squared_tolerance = tolerance * tolerance;
  platform::MemoryConsole console;
  core::ThinningWorkspace work(console);
  std::int32_t kept = 0;
  for (auto _ : state) {
    std::memcpy(x.data(), x0.data(), x0.size() * sizeof(T));
    std::memcpy(y.data(), y0.data(), y0.size() * sizeof(T));
    std::int32_t n = static_cast<std::int32_t>(x0.size());
    core::ThinLine(x.data(), y.data(), n, squared_tolerance, work);
    kept = n;
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x0.size()));
  state.counters["kept%"] = 100.0 * kept / static_cast<double>(x0.size());
}
BENCHMARK(ThinLineBenchmark<float>)->Name("ThinLine/float")->Arg(1000)->Arg(30000);
BENCHMARK(ThinLineBenchmark<double>)->Name("ThinLine/double")->Arg(1000)->Arg(30000);

constexpr std::size_t kCodecValues = 4096;

template <typename T>
std::vector<T> CodecValues() {
  const bench::PlaneLine line = Coastline(static_cast<std::int32_t>(kCodecValues));
  std::vector<T> values;
  for (std::size_t k = 0; k < kCodecValues; ++k)
    values.push_back(static_cast<T>(k % 2 ? line.x[k] : -line.y[k]));
  return values;
}

template <typename T>
void MbfDecodeBenchmark(benchmark::State& state) {
  const std::vector<T> values = CodecValues<T>();
  std::vector<std::uint8_t> bytes(values.size() * core::Mbf<T>::kBytes);
  for (std::size_t k = 0; k < values.size(); ++k)
    core::Mbf<T>::Encode(values[k], &bytes[k * core::Mbf<T>::kBytes]);
  std::vector<T> decoded(values.size());
  for (auto _ : state) {
    for (std::size_t k = 0; k < values.size(); ++k)
      decoded[k] = core::Mbf<T>::Decode(&bytes[k * core::Mbf<T>::kBytes]);
    benchmark::DoNotOptimize(decoded.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

template <typename T>
void MbfEncodeBenchmark(benchmark::State& state) {
  const std::vector<T> values = CodecValues<T>();
  std::vector<std::uint8_t> bytes(values.size() * core::Mbf<T>::kBytes);
  for (auto _ : state) {
    bool fine = true;
    for (std::size_t k = 0; k < values.size(); ++k) {
      fine &= core::Mbf<T>::Encode(values[k], &bytes[k * core::Mbf<T>::kBytes]);
    }
    benchmark::DoNotOptimize(fine);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(MbfDecodeBenchmark<float>)->Name("MbfDecode/single");
BENCHMARK(MbfDecodeBenchmark<double>)->Name("MbfDecode/double");
BENCHMARK(MbfEncodeBenchmark<float>)->Name("MbfEncode/single");
BENCHMARK(MbfEncodeBenchmark<double>)->Name("MbfEncode/double");

// Parameter slots 3 to 9 for each projection code, for a region near 40 N on
// the central meridian 75 W (Clarke 1866 axes in kilometres in slots 1, 2).
// A code the module serves but this table lacks runs with kDefaultSlots.
const std::map<int, std::vector<double>> kSlotsByCode = {
    {1, {-75.0, 0.9996}},                                  // transverse Mercator
    {6, {-75.0, 0.9996}},                                  // transverse Mercator
    {2, {33.0, 45.0, -75.0}},                              // Albers
    {3, {33.0, 45.0, -75.0}},                              // Lambert conformal conic
    {8, {33.0, 45.0, -75.0}},                              // equidistant conic
    {4, {-75.0}},                                          // Mercator
    {5, {-75.0}},                                          // polyconic
    {7, {0.9996, 40.0, -75.0, 39.0, -77.0, 41.0, -73.0}},  // oblique Mercator
};
const std::vector<double> kDefaultSlots = {-75.0, 0.9996, -75.0, 0.0, 0.0, 0.0, 0.0};

projlib::ProjectionParameters ParametersFor(int code) {
  projlib::ProjectionParameters parameters;
  parameters[1] = 6378.2064;
  parameters[2] = 6356.5838;
  const auto row = kSlotsByCode.find(code);
  const std::vector<double>& slots = row == kSlotsByCode.end() ? kDefaultSlots : row->second;
  for (std::size_t i = 0; i < slots.size(); ++i) parameters[static_cast<int>(i) + 3] = slots[i];
  return parameters;
}

// Positions of a coastline laid over 38..42 N, 77..73 W.
std::vector<projlib::GeographicPoint> SamplePositions() {
  const bench::PlaneLine line = Coastline(1024);
  std::vector<projlib::GeographicPoint> points;
  for (std::size_t k = 0; k < line.x.size(); ++k) {
    points.emplace_back(-77.0 + 4.0 * line.x[k] / bench::kSheetSize,
                        38.0 + 4.0 * line.y[k] / bench::kSheetSize);
  }
  return points;
}

void ProjectPointBenchmark(benchmark::State& state, int code, int direction) {
  platform::MemoryConsole console;
  projlib::ProjectionModule module(console);
  const projlib::ProjectionParameters parameters = ParametersFor(code);
  int previous_code = 0;
  const std::vector<projlib::GeographicPoint> positions = SamplePositions();
  std::vector<projlib::PlanePoint> plane(positions.size());
  bool clean = true;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    projlib::GeographicPoint geographic = positions[k];
    clean &= module.ProjectPoint(geographic, plane[k], previous_code, code, projlib::kForward, parameters);
  }
  if (!clean) {
    state.SkipWithError(("forward failed: " + console.Output()).c_str());
    return;
  }
  projlib::GeographicPoint geographic;
  projlib::PlanePoint point;
  for (auto _ : state) {
    for (std::size_t k = 0; k < positions.size(); ++k) {
      if (direction == projlib::kForward) {
        geographic = positions[k];
        clean &= module.ProjectPoint(geographic, point, previous_code, code, direction, parameters);
        benchmark::DoNotOptimize(point);
      } else {
        point = plane[k];
        clean &= module.ProjectPoint(geographic, point, previous_code, code, direction, parameters);
        benchmark::DoNotOptimize(geographic);
      }
    }
  }
  if (!clean) state.SkipWithError(("a projection failed: " + console.Output()).c_str());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(positions.size()));
}

// Every code the module serves when this runs, found in its dispatch table.
const bool kProjectionsRegistered = [] {
  for (int code = -32768; code <= 32767; ++code) {
    if (!projlib::MakeProjectionUnit(code)) continue;
    const std::string suffix = kSlotsByCode.count(code) ? "" : "(default slots)";
    benchmark::RegisterBenchmark(("ProjectPoint/forward/code" + std::to_string(code) + suffix).c_str(),
                                 ProjectPointBenchmark, code, projlib::kForward);
    benchmark::RegisterBenchmark(("ProjectPoint/inverse/code" + std::to_string(code) + suffix).c_str(),
                                 ProjectPointBenchmark, code, projlib::kInverse);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
