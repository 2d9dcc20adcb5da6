// linebase preview: what a filter run would keep of a base at several
// tolerances, nothing written. Each line goes through the same work as in a
// run of borven or takvur (frame::TreatPointRecords with the program's
// LineWork, takvur's set up from the parameter file as takvur sets it up),
// so the kept points are those of the filter; the dropped points are
// measured as compare measures them. The lines are read in batches, whose
// lines are thinned at every tolerance on all cores.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "borven/drawing_filter.h"
#include "core/line_data_base.h"
#include "frame/line_pass.h"
#include "linebase/bases/input_base.h"
#include "linebase/bases/summary.h"
#include "linebase/bases/text_table.h"
#include "linebase/report/commands.h"
#include "linebase/report/deviation.h"
#include "linebase/report/report_forms.h"
#include "linebase/report/run_bases.h"
#include "platform/console.h"
#include "platform/memory_console.h"
#include "platform/recording_console.h"
#include "takvur/map_filter.h"

namespace linebase {
namespace {

using Json = nlohmann::ordered_json;

// Points read before the lines of a batch are thinned.
constexpr std::int64_t kBatchPoints = 1 << 20;
// A line with more dropped points than this has them measured in parallel
// parts.
constexpr std::size_t kDroppedPerPart = 4096;

// The largest deviation of dropped points: where it is (line, point from 1,
// x, y), the first in line order of equals.
struct Largest {
  bool any = false;
  double value = 0;
  std::int64_t line = 0;
  std::int32_t point = 0;
  double x = 0, y = 0;
  void Take(const Largest& other) {
    if (other.any && (!any || other.value > value)) *this = other;
  }
};

// What a code's lines, or all lines, become at each tolerance.
struct Outcome {
  core::LineKind kind = core::LineKind::kCopied;
  Tally read;  // lines a run writes, and their points as read
  std::vector<std::int64_t> kept;
  std::vector<std::int64_t> as_read;  // lines written as read where the treatment did not hold
  std::vector<Largest> largest;
  explicit Outcome(std::size_t tolerances = 0) : kept(tolerances), as_read(tolerances), largest(tolerances) {}
};

// A line of a batch: its number, record and point records as read.
struct BatchLine {
  std::int64_t number = 0;
  core::LineIndexRecord record;
  core::LineKind kind = core::LineKind::kCopied;
  std::int32_t count = 0;
  std::vector<std::uint8_t> records;
};

// What one line became at one tolerance.
struct LineResult {
  std::int32_t kept = 0;
  bool as_read = false;
  Largest largest;
};

// A work of the filter with what it treats a line in; a work serves one line
// at a time.
template <typename T>
struct Worker {
  platform::RecordingConsole console;
  std::unique_ptr<frame::LineWork<T>> work;
  core::LineBuffer<T> line;
  core::LineBuffer<T> read;  // the points as read, for the deviations
  struct Dropped {
    std::int32_t index, a, b;
  };
  std::vector<Dropped> dropped;
};

// Workers handed out to the tasks: a task that waits on the threads of a
// long line may take up another line meanwhile, which then gets a worker of
// its own.
template <typename T>
class Workers {
 public:
  Workers(frame::FilterProgram<T>& program, const core::LineThreads& threads)
      : program_(program), threads_(threads) {}

  std::unique_ptr<Worker<T>> Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<Worker<T>> worker = std::move(free_.back());
        free_.pop_back();
        return worker;
      }
    }
    auto worker = std::make_unique<Worker<T>>();
    {
      // Programs make their works one at a time, as a run does.
      const std::lock_guard<std::mutex> lock(mutex_);
      worker->work = program_.MakeLineWork(worker->console, threads_);
    }
    return worker;
  }
  void Give(std::unique_ptr<Worker<T>> worker) {
    worker->console.Clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(worker));
  }

 private:
  frame::FilterProgram<T>& program_;
  core::LineThreads threads_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker<T>>> free_;
};

// How a dropped point's deviation is measured: the distance to the chord
// between its kept neighbours, in the plane for a drawing base, on the
// ellipsoid of the parameter file's axes for a map base, in the unit of the
// tolerance (takvur's: thousandths of the unit of the axes).
template <typename T>
class ChordDistance {
 public:
  explicit ChordDistance(const ReportEllipsoid& ellipsoid)
      : geodesic_(ellipsoid.semi_major_axis, ellipsoid.semi_minor_axis) {}
  double operator()(const core::LineBuffer<T>& read, std::int32_t i, const core::LineBuffer<T>& kept,
                    std::int32_t a, std::int32_t b) const {
    if constexpr (core::kStoresLatitudeFirst<T>) {
      return takvur::kPlaneScale * geodesic_.ToGeodesic(read.first[i], read.second[i], kept.first[a],
                                                        kept.second[a], kept.first[b], kept.second[b]);
    } else {
      return DistanceToSegment(read.first[i], read.second[i], kept.first[a], kept.second[a], kept.first[b],
                               kept.second[b]);
    }
  }

 private:
  GeodesicDistance geodesic_;
};

template <typename T>
LineResult TreatAt(const BatchLine& line, T squared_tolerance, Worker<T>& worker,
                   const ChordDistance<T>& distance) {
  using Result = typename frame::LineWork<T>::Result;
  LineResult result;
  const Result treated = frame::TreatPointRecords(*worker.work, line.kind, line.records.data(), line.count,
                                                  worker.line, squared_tolerance);
  result.kept = worker.line.count;
  result.as_read = treated != Result::kTreated;
  if (line.kind == core::LineKind::kCopied || result.as_read) return result;

  core::LineDataBase<T>::DecodePointRecords(line.records.data(), line.count, worker.read.first,
                                            worker.read.second);
  worker.dropped.clear();
  EachDroppedPoint(line.count, worker.work->KeptIndices(), worker.line.count,
                   [&](std::int32_t i, std::int32_t a, std::int32_t b) {
                     worker.dropped.push_back({i, a, b});
                   });
  const auto measure = [&](const tbb::blocked_range<std::size_t>& range, Largest found) {
    for (std::size_t n = range.begin(); n < range.end(); ++n) {
      const auto& [i, a, b] = worker.dropped[n];
      const double value = distance(worker.read, i, worker.line, a, b);
      if (!found.any || value > found.value) found = {true, value, line.number, i + 1, 0, 0};
    }
    return found;
  };
  const tbb::blocked_range<std::size_t> all(0, worker.dropped.size(), kDroppedPerPart);
  // A geodesic distance takes microseconds: a long line's are shared out,
  // and the first of equal largest is kept whatever the parts.
  result.largest =
      worker.dropped.size() <= kDroppedPerPart
          ? measure(all, {})
          : tbb::parallel_reduce(all, Largest{}, measure, [](Largest left, const Largest& right) {
              if (right.any && (!left.any || right.value > left.value ||
                                (right.value == left.value && right.point < left.point)))
                left = right;
              return left;
            });
  if (result.largest.any) {
    const std::int32_t i = result.largest.point - 1;
    const core::XYPair<T> xy = core::StoredToXY<T>(worker.read.first[i], worker.read.second[i]);
    result.largest.x = static_cast<double>(xy.x);
    result.largest.y = static_cast<double>(xy.y);
  }
  return result;
}

template <typename T>
struct Tolerance {
  std::string text;
  T value;
};

// The tolerances as the filter of the base's variant reads its tolerance:
// borven a single, takvur a double.
template <typename T>
std::vector<Tolerance<T>> ReadTolerances(const std::vector<std::string>& texts) {
  std::vector<Tolerance<T>> tolerances;
  for (const std::string& text : texts) {
    std::optional<T> value;
    if constexpr (sizeof(T) == sizeof(float)) {
      value = platform::ParseSingleReply(text);
    } else {
      value = platform::ParseDoubleReply(text);
    }
    if (!value) {
      throw Failure(
          "--tolerances takes numbers separated by commas, each as the filters take a tolerance, not \"" +
          text + "\"");
    }
    tolerances.push_back({Shortest(*value), *value});
  }
  return tolerances;
}

// takvur as its run sets it up from the parameter file: an answer the
// dialogue would refuse is refused with the lines it shows.
std::unique_ptr<takvur::MapFilter> MapProgram(platform::FileSystem& files, const std::string& parameters) {
  auto program = std::make_unique<takvur::MapFilter>();
  platform::MemoryConsole console({parameters});
  try {
    program->AskBeforeTolerance(console, files);
  } catch (const platform::RunFailure&) {
    // The transcript: the prompt with the answer, the lines that say why,
    // and last the one that asks for the file again.
    std::istringstream lines(console.Output());
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);) shown.push_back(line);
    std::string why;
    for (std::size_t k = 1; k + 1 < shown.size(); ++k) why += (why.empty() ? "" : "; ") + shown[k];
    throw Failure("takvur refuses the projection parameter file " + parameters + ": " + why);
  }
  return program;
}

struct PreviewReport {
  Variant variant = Variant::kDrawing;
  std::string base;
  std::string program;
  std::optional<std::string> projection;
  std::optional<ReportEllipsoid> ellipsoid;  // map bases
  std::vector<std::string> tolerances;
  std::map<float, Outcome, CodeOrder> codes;
  Outcome all;
  std::int64_t skipped = 0;  // lines whose point numbers are not above 0
};

template <typename T>
PreviewReport Thin(platform::FileSystem& files, const BaseLocation& location, const PreviewOptions& options) {
  const std::vector<Tolerance<T>> tolerances = ReadTolerances<T>(options.tolerances);
  const std::size_t count = tolerances.size();
  PreviewReport report;
  report.variant = VariantOf<T>();
  report.base = location.name;
  report.all = Outcome(count);
  for (const Tolerance<T>& tolerance : tolerances) report.tolerances.push_back(tolerance.text);

  std::unique_ptr<frame::FilterProgram<T>> program;
  ReportEllipsoid ellipsoid;
  if constexpr (core::kStoresLatitudeFirst<T>) {
    if (!options.projection) {
      throw Failure(
          "a map base is thinned in the plane of a projection: give --projection FILE, the "
          "parameter file for takvur");
    }
    program = MapProgram(files, *options.projection);
    RunReading reading;
    reading.projection = options.projection;
    ellipsoid = ChooseEllipsoid(files, reading);
    report.program = "takvur";
    report.projection = options.projection;
    report.ellipsoid = ellipsoid;
  } else {
    if (options.projection) {
      throw Failure("--projection is for map bases: borven thins a drawing base in its own plane");
    }
    program = std::make_unique<borven::DrawingFilter>();
    report.program = "borven";
  }
  const ChordDistance<T> distance(ellipsoid);
  core::LineThreads threads;
  threads.enabled = tbb::this_task_arena::max_concurrency() > 1;
  Workers<T> workers(*program, threads);

  core::LineDataBase<T> base(files, location.name, core::LineDataBase<T>::Use::kInput);
  const core::BaseHeaders<T> headers = base.ReadBaseHeaders();
  const std::int64_t lines = base.LinesToVisit(headers.LineCount);
  std::vector<BatchLine> batch;
  std::vector<LineResult> results;
  for (std::int64_t next = 1; next <= lines;) {
    std::size_t taken = 0;
    for (std::int64_t points = 0; next <= lines && points < kBatchPoints; ++next) {
      const core::LineIndexRecord record = base.ReadLineIndex(static_cast<float>(next));
      // The lines a run writes: those it skips are left out, as in compare.
      if (core::ClassifyPointRange(record) == core::LineState::kNonPositive) {
        ++report.skipped;
        continue;
      }
      if (batch.size() == taken) batch.emplace_back();
      BatchLine& line = batch[taken++];
      line.number = next;
      line.record = record;
      line.kind = core::KindOfCode(record.LineCode);
      try {
        line.count = base.ReadLinePointRecords(record, line.records).count;
      } catch (const platform::RunFailure& failure) {
        throw Failure("line " + std::to_string(next) + " of " + location.name + ": " + failure.what() +
                      " (a run of " + report.program + " stops there)");
      }
      points += line.count;
    }
    results.assign(taken * count, {});
    // Each line at each tolerance its own task; a line's result is its own
    // whatever thread treats it.
    tbb::parallel_for(std::size_t{0}, taken * count, [&](std::size_t n) {
      const BatchLine& line = batch[n / count];
      const T value = tolerances[n % count].value;
      std::unique_ptr<Worker<T>> worker = workers.Take();
      results[n] = TreatAt(line, value * value, *worker, distance);
      workers.Give(std::move(worker));
    });
    for (std::size_t l = 0; l < taken; ++l) {
      const BatchLine& line = batch[l];
      auto [entry, added] = report.codes.try_emplace(line.record.LineCode, count);
      Outcome& code = entry->second;
      code.kind = line.kind;
      for (Outcome* outcome : {&code, &report.all}) {
        ++outcome->read.lines;
        outcome->read.points += line.count;
        for (std::size_t t = 0; t < count; ++t) {
          const LineResult& result = results[l * count + t];
          outcome->kept[t] += result.kept;
          if (result.as_read) ++outcome->as_read[t];
          outcome->largest[t].Take(result.largest);
        }
      }
    }
  }
  return report;
}

std::string Unit(const PreviewReport& report) {
  if (!report.projection) return "the unit of the drawing";
  return "thousandths of the unit of the axes of " + *report.projection;
}

void WriteText(const PreviewReport& report, std::ostream& out) {
  const std::size_t count = report.tolerances.size();
  out << "preview " << report.base << ": " << VariantName(report.variant) << " base, "
      << Plural(report.all.read.lines, "line", "lines") << ", "
      << Plural(report.all.read.points, "point", "points") << "; what " << report.program
      << " keeps at each tolerance" << (report.projection ? " with " + *report.projection : std::string())
      << " (nothing written)\n";
  if (report.skipped > 0) {
    out << "skipped " << Plural(report.skipped, "line", "lines")
        << " whose point numbers are not above 0, as the filters skip them\n";
  }
  const auto rows = [&](auto&& row) {
    for (const auto& [code, outcome] : report.codes)
      row(Shortest(code), std::string(KindName(outcome.kind)), outcome);
    row(std::string("all"), std::string(), report.all);
  };

  out << "points kept at each tolerance, in " << Unit(report) << '\n';
  std::vector<Table::Column> columns = {{"code", true}, {"kind", false}, {"lines", true}, {"points", true}};
  for (const std::string& tolerance : report.tolerances) columns.push_back({"at " + tolerance, true});
  Table kept(columns);
  rows([&](const std::string& code, const std::string& kind, const Outcome& outcome) {
    std::vector<std::string> cells = {code, kind, std::to_string(outcome.read.lines),
                                      std::to_string(outcome.read.points)};
    for (std::size_t t = 0; t < count; ++t) {
      cells.push_back(std::to_string(outcome.kept[t]) + " (" + Share(outcome.kept[t], outcome.read.points) +
                      ")");
    }
    kept.Add(cells);
  });
  kept.Write(out, "");

  if (report.ellipsoid) {
    out << "largest deviation of the dropped points from the geodesic between their kept neighbours, on the "
           "ellipsoid of "
        << *report.projection << " (a " << Shortest(report.ellipsoid->semi_major_axis) << ", b "
        << Shortest(report.ellipsoid->semi_minor_axis) << "), in " << Unit(report) << '\n';
  } else {
    out << "largest deviation of the dropped points from the chord between their kept neighbours, in "
        << Unit(report) << '\n';
  }
  columns.erase(columns.begin() + 2, columns.begin() + 4);
  Table largest(columns);
  rows([&](const std::string& code, const std::string& kind, const Outcome& outcome) {
    std::vector<std::string> cells = {code, kind};
    for (const Largest& found : outcome.largest) cells.push_back(found.any ? Distance(found.value) : "-");
    largest.Add(cells);
  });
  largest.Write(out, "");

  if (report.projection) {
    out << "lines written as read, unthinned, where the projection fails or does not hold:";
    for (std::size_t t = 0; t < count; ++t) {
      out << (t == 0 ? " " : ", ") << report.all.as_read[t] << " at " << report.tolerances[t];
    }
    out << '\n';
  }
}

Json ReportAsJson(const PreviewReport& report) {
  const bool map = report.variant == Variant::kMap;
  Json tolerances = Json::array();
  for (const std::string& tolerance : report.tolerances) tolerances.push_back(std::stod(tolerance));
  const auto entry = [&](Json json, const Outcome& outcome) {
    json["lines"] = outcome.read.lines;
    json["points"] = outcome.read.points;
    json["kept"] = outcome.kept;
    Json largest = Json::array();
    Json at = Json::array();
    for (const Largest& found : outcome.largest) {
      largest.push_back(found.any ? Json(found.value) : Json());
      at.push_back(found.any ? Json{{"line", found.line},
                                    {"point", found.point},
                                    {map ? "longitude" : "x", found.x},
                                    {map ? "latitude" : "y", found.y}}
                             : Json());
    }
    json["largest"] = largest;
    json["largest_at"] = at;
    if (map) json["written_as_read"] = outcome.as_read;
    return json;
  };
  Json json{{"variant", VariantName(report.variant)}, {"base", report.base}, {"program", report.program}};
  if (report.ellipsoid) {
    json["projection"] = *report.projection;
    json["unit"] = "thousandth of the unit of the axes";
    json["ellipsoid"] = {{"a", report.ellipsoid->semi_major_axis},
                         {"b", report.ellipsoid->semi_minor_axis},
                         {"from", report.ellipsoid->source}};
  } else {
    json["unit"] = "unit of the drawing";
  }
  json["tolerances"] = tolerances;
  json["skipped_lines"] = report.skipped;
  Json codes = Json::array();
  for (const auto& [code, outcome] : report.codes) {
    codes.push_back(
        entry(Json{{"code", std::stod(Shortest(code))}, {"kind", KindName(outcome.kind)}}, outcome));
  }
  json["codes"] = codes;
  json["all"] = entry(Json::object(), report.all);
  return json;
}

}  // namespace

void Preview(platform::FileSystem& files, const std::string& base_name, const PreviewOptions& options,
             std::ostream& out) {
  if (options.tolerances.empty()) throw Failure("preview needs --tolerances T1,T2,...");
  const BaseLocation location = LocateInputBase(files, base_name);
  const VariantChoice choice = ChooseVariant(files, location, options.variant);
  WithCoordinateType(choice.variant, [&]<typename T>() {
    const PreviewReport report = Thin<T>(files, location, options);
    if (options.json) {
      out << ReportAsJson(report).dump(2) << '\n';
    } else {
      WriteText(report, out);
    }
  });
}

}  // namespace linebase
