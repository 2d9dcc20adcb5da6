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

// Fractal coastlines drawn from one stream of pseudo-random numbers: the same
// start value gives the same shapes on every machine. Each call appends its
// points to the line.
class FractalShapes {
 public:
  explicit FractalShapes(std::uint64_t generator_start) : state_(generator_start) {}

  double Uniform();  // [0, 1)
  std::int32_t LogUniform(std::int32_t low, std::int32_t high);
  // The points after a, up to and including b, of a ragged line of segments
  // segments from a to b.
  void Ragged(double xa, double ya, double xb, double yb, std::int32_t segments, double roughness,
              PlaneLine& line);
  // An open ragged line of points points at a random place.
  void OpenLine(std::int32_t points, PlaneLine& line);
  // An open ragged line of points points that starts at (x, y): a line that
  // shares its first point with the end of another.
  void OpenLineFrom(double x, double y, std::int32_t points, PlaneLine& line);
  // An island of points points (5 or more) at a random place, closing
  // exactly on its first point.
  void Ring(std::int32_t points, PlaneLine& line);
  // The same island around (cx, cy) on a circle of the given radius.
  void RingAt(double cx, double cy, double radius, std::int32_t points, PlaneLine& line);
  // A coast of points points round (cx, cy), as long as a continent's: a
  // ragged ring of coarse corners about radius away, each leg between them
  // ragged in turn. Closed, it ends on its first point; open, it leaves out
  // the last leg.
  void Coast(double cx, double cy, double radius, std::int32_t points, bool closed, PlaneLine& line);

 private:
  std::uint64_t state_;
};

// The lines of a base of exactly `points` points, one after the other; the
// same start value and size give the same lines on every machine.
class LineSource {
 public:
  LineSource(std::int64_t points, std::uint64_t generator_start) : left_(points), shapes_(generator_start) {}
  bool Next(PlaneLine& line);
  // One open ragged line of `points` points, as the open lines of a base.
  void OpenLine(std::int32_t points, PlaneLine& line) { shapes_.OpenLine(points, line); }

 private:
  std::int64_t left_;
  FractalShapes shapes_;
};

// The shape of a base like a real shoreline archive: line lengths heavy
// tailed. A few very long lines stand at fixed places among the others: the
// longest (a whole-line code), a piece line of many rings of very different
// sizes, and a few large ones. Of the other lines half have fewer than 100
// points and 98 % fewer than 1000, the rest up to longest_ordinary; some
// start where the line before them ends, some are closed, some are of
// piece codes (a few rings) and some of copied codes.
struct RealShape {
  std::int64_t lines = 41385;
  std::int32_t longest = 1200000;
  std::int32_t piece_line = 900000;
  std::vector<std::int32_t> large = {350000, 280000, 220000, 180000, 150000};
  std::int32_t longest_ordinary = 60000;  // and the largest ring of the piece line
  // The same shape with every count divided by divisor.
  RealShape Scaled(int divisor) const;
};

// The lines of a base of that shape, one after the other.
class RealShapedSource {
 public:
  RealShapedSource(const RealShape& shape, std::uint64_t generator_start);
  bool Next(PlaneLine& line);
  // Lines that start on the last point of the line before them.
  std::int64_t SharedNodes() const { return shared_nodes_; }

 private:
  enum class Planned { kOrdinary, kLongest, kPieceLine, kLarge };
  std::int32_t OrdinaryLength();
  void PieceLine(std::int32_t points, PlaneLine& line);
  void Ordinary(PlaneLine& line);

  RealShape shape_;
  FractalShapes shapes_;
  std::int64_t number_ = 0;               // of the last line given
  std::vector<std::int64_t> planned_at_;  // line numbers of the long lines, ...
  std::vector<Planned> planned_;          // ... what each is
  std::vector<std::int32_t> planned_points_;
  bool open_end_ = false;  // the last line is open, and ends at (end_x_, end_y_)
  double end_x_ = 0, end_y_ = 0;
  std::int64_t shared_nodes_ = 0;
};

struct BaseStats {
  std::int64_t lines = 0;
  std::int64_t points = 0;
  std::int64_t thinned_points = 0;  // in lines of whole-line and piece codes
  std::int64_t longest_line = 0;
  std::int64_t lines_under_100 = 0;  // points
  std::int64_t lines_under_1000 = 0;
  std::int64_t shared_nodes = 0;  // lines that start on the last point of the line before
};

// Writes the drawing base, the map base (the same lines as positions) and the
// parameter file.
BaseStats WriteBases(std::int64_t points, std::uint64_t generator_start, const std::string& drawing_name,
                     const std::string& map_name, const std::string& parameter_file);
// The same of a base shaped like a real shoreline archive.
BaseStats WriteRealShapedBases(const RealShape& shape, std::uint64_t generator_start,
                               const std::string& drawing_name, const std::string& map_name,
                               const std::string& parameter_file);

// The tolerance (three significant digits) with which the thinning keeps
// about `keep` of the points of a calibration set of lines: in drawing units
// as borven thins them (single precision, whose rounding on short chords of
// a sheet keeps more points than the same figure thinned in double), and in
// metres as takvur thins the same lines of the map base.
double CalibrateTolerance(double keep, bool map);

}  // namespace bench
