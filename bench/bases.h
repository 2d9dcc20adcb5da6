#pragma once

// Large realistic inputs for the benchmark: drawing and map bases of fractal
// coastlines (mostly open lines, some islands cut into rings by piece codes,
// some copied boundaries), and the tolerance that keeps about a tenth of the
// points.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The drawing sheet is 1000 units square; the map region is the same figure
// laid on the transverse Mercator plane of the bases' parameter file, one
// drawing unit to kMetresPerUnit metres, x centred on the central meridian.
constexpr double kSheetSize = 1000.0;
constexpr double kMetresPerUnit = 500.0;
constexpr double kRegionSouthKm = 4200.0;  // about 38 degrees north
// Clarke 1866 in kilometres, central meridian 75 W, so the tolerance is in metres.
constexpr char kParameterFile[] = "1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n";

struct PlaneLine {
  float code = 0;
  std::vector<double> x, y;  // sheet units
};

// The lines of a base of exactly `points` points, one after the other; the
// same start value and size give the same lines on every machine.
class LineSource {
 public:
  LineSource(std::int64_t points, std::uint64_t generator_start) : left_(points), state_(generator_start) {}
  bool Next(PlaneLine& line);
  // One open ragged line of `points` points, as the open lines of a base.
  void OpenLine(std::int32_t points, PlaneLine& line);

 private:
  double Uniform();  // [0, 1)
  std::int32_t LogUniform(std::int32_t low, std::int32_t high);
  void Ragged(double xa, double ya, double xb, double yb, std::int32_t segments, double roughness,
              PlaneLine& line);
  void Ring(std::int32_t points, PlaneLine& line);

  std::int64_t left_;
  std::uint64_t state_;
};

struct BaseStats {
  std::int64_t lines = 0;
  std::int64_t points = 0;
  std::int64_t thinned_points = 0;  // in lines of whole-line and piece codes
  std::int64_t longest_line = 0;
};

// Writes the drawing base, the map base (the same lines as positions) and the
// parameter file.
BaseStats WriteBases(std::int64_t points, std::uint64_t generator_start, const std::string& drawing_name,
                     const std::string& map_name, const std::string& parameter_file);

// The tolerance (three significant digits) with which the thinning keeps
// about `keep` of the points of a calibration set of lines: in drawing units
// as borven thins them (single precision, whose rounding on short chords of
// a sheet keeps more points than the same figure thinned in double), and in
// metres as takvur thins the same lines of the map base.
double CalibrateTolerance(double keep, bool map);

}  // namespace bench
