// Writes the bundled sample bases: a drawing base (PIRANE) and a map base
// (KELVO) of synthetic coastlines, and a projection parameter file for the
// map base (transverse Mercator, axes in kilometres). The coastlines come
// from midpoint displacement with a fixed integer generator and plain
// arithmetic only, so every machine writes the same bytes.
//
//   make_sample DIRECTORY [SCALE]
//
// SCALE (default 1) multiplies the number of lines, for large test bases.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/line_data_base.h"
#include "platform/failure.h"
#include "platform/posix_files.h"

namespace {

class Generator {
 public:
  explicit Generator(std::uint64_t start) : state_(start) {}
  // Uniform in [-1, 1).
  double Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
  }

 private:
  std::uint64_t state_;
};

struct Point {
  double x, y;
};

// A ragged line from a to b: each segment is split at its midpoint, moved
// sideways by a random share of its length, down to the given depth.
std::vector<Point> Coastline(Point a, Point b, int depth, double roughness, Generator& random) {
  std::vector<Point> line{a, b};
  for (int level = 0; level < depth; ++level) {
    std::vector<Point> finer;
    finer.reserve(line.size() * 2);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const Point p = line[i];
      const Point q = line[i + 1];
      const double shift = roughness * random.Next();
      finer.push_back(p);
      finer.push_back({(p.x + q.x) * 0.5 - (q.y - p.y) * shift, (p.y + q.y) * 0.5 + (q.x - p.x) * shift});
    }
    finer.push_back(line.back());
    line.swap(finer);
  }
  return line;
}

// A closed ring around a centre: the four sides of a square, each ragged.
std::vector<Point> Ring(Point centre, double half, int depth, Generator& random) {
  const Point corners[] = {{centre.x - half, centre.y - half},
                           {centre.x + half, centre.y - half},
                           {centre.x + half, centre.y + half},
                           {centre.x - half, centre.y + half}};
  std::vector<Point> ring;
  for (int side = 0; side < 4; ++side) {
    std::vector<Point> edge = Coastline(corners[side], corners[(side + 1) % 4], depth, 0.3, random);
    ring.insert(ring.end(), edge.begin(), edge.end() - 1);
  }
  ring.push_back(ring.front());
  return ring;
}

struct SampleLine {
  float code;
  std::vector<Point> points;
};

// Lines of all three kinds: open coastlines (codes 5 and 12), closed islands
// cut into rings (code 450, two rings a line), a copied boundary (code 250).
std::vector<SampleLine> SampleLines(Point origin, double size, int scale) {
  Generator random(20261222);
  std::vector<SampleLine> lines;
  for (int copy = 0; copy < scale; ++copy) {
    // Copies lie over one another with small shifts, so that a large base
    // stays in the same sheet or region.
    const Point o{origin.x + size * 0.02 * (copy % 50), origin.y + size * 0.02 * (copy / 50 % 50)};
    lines.push_back({5, Coastline(o, {o.x + size, o.y + size * 0.2}, 10, 0.35, random)});
    lines.push_back({12, Coastline({o.x, o.y + size * 0.6}, {o.x + size, o.y + size * 0.5}, 9, 0.3, random)});
    std::vector<Point> islands = Ring({o.x + size * 0.3, o.y + size * 0.35}, size * 0.08, 7, random);
    std::vector<Point> second = Ring({o.x + size * 0.7, o.y + size * 0.4}, size * 0.05, 6, random);
    islands.insert(islands.end(), second.begin(), second.end());
    lines.push_back({450, islands});
    lines.push_back({250, Coastline({o.x, o.y + size}, {o.x + size, o.y + size}, 6, 0.1, random)});
    lines.push_back({5, Coastline({o.x + size * 0.2, o.y - size * 0.3}, {o.x + size * 0.9, o.y - size * 0.1},
                                  8, 0.4, random)});
  }
  return lines;
}

template <typename T>
void WriteBase(platform::FileSystem& files, const std::string& name, const std::vector<SampleLine>& lines,
               bool latitude_first) {
  core::LineDataBase<T> base(files, name, core::LineDataBase<T>::Use::kOutput);
  core::LineWriter<T> writer(base);
  std::vector<T> first, second;
  core::BaseHeaders<T> headers;
  for (std::size_t i = 0; i < headers.PointHeaderBlock.size(); ++i) {
    headers.PointHeaderBlock[i] = static_cast<std::uint8_t>("SAMPLE BASE 2026"[i]);
  }
  for (const SampleLine& line : lines) {
    first.clear();
    second.clear();
    for (const Point& p : line.points) {
      first.push_back(static_cast<T>(latitude_first ? p.y : p.x));
      second.push_back(static_cast<T>(latitude_first ? p.x : p.y));
    }
    core::LineIndexRecord record;
    record.LineCode = line.code;
    record.Auxiliary1 = static_cast<float>(&line - lines.data() + 1);
    record.Auxiliary2 = 7.0f;
    writer.WriteLine(first.data(), second.data(), static_cast<std::int32_t>(first.size()), record);
  }
  headers.ControlPoints[0] = {first.empty() ? T(0) : first[0], second.empty() ? T(0) : second[0]};
  writer.WriteHeaders(headers);
  base.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_sample DIRECTORY [SCALE]\n");
    return 2;
  }
  const std::string directory = argv[1];
  const int scale = argc == 3 ? std::atoi(argv[2]) : 1;
  if (scale < 1) {
    std::fprintf(stderr, "make_sample: SCALE must be a positive whole number\n");
    return 2;
  }
  try {
    platform::PosixFileSystem files;
    // Drawing units: a sheet of about 1000 by 1000.
    WriteBase<float>(files, directory + "/COAST", SampleLines({100, 300}, 800, scale), false);
    // Degrees: longitude as x, latitude as y, near 40 N 75 W.
    WriteBase<double>(files, directory + "/KCOAST", SampleLines({-75.6, 39.2}, 1.2, scale), true);
    std::FILE* parameters = std::fopen((directory + "/TMKM.PRM").c_str(), "w");
    if (parameters == nullptr) throw platform::RunFailure("cannot create " + directory + "/TMKM.PRM");
    // Transverse Mercator on the Clarke 1866 ellipsoid in kilometres,
    // central meridian 75 W, scale factor 0.9996.
    std::fputs("1\n6378.2064\n6356.5838\n75,0,0,W\n0.9996\n", parameters);
    if (std::fclose(parameters) != 0) throw platform::RunFailure("cannot write " + directory + "/TMKM.PRM");
  } catch (const platform::RunFailure& failure) {
    std::fprintf(stderr, "make_sample: %s\n", failure.what());
    return 1;
  }
  return 0;
}
