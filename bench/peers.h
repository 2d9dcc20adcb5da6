#pragma once

// The peers, on the very lines of a base, in memory: GEOS's Douglas-Peucker
// simplification for the drawing base, PROJ's transverse Mercator forward and
// inverse for the map base. Only the peer's own work is timed; reading the
// base and building its inputs are not.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct PeerResult {
  std::vector<double> seconds;  // one per repetition
  std::int64_t points = 0;      // points handed to the peer
  std::int64_t kept = 0;        // GEOS: points of the simplified lines
};

// Every line of a whole-line code, and every piece of a piece-code line (cut
// as borven cuts it), as one GEOS line string; copied lines are left out.
PeerResult RunGeos(const std::string& drawing_base, double tolerance, int repetitions);

// The points of every line of a whole-line or piece code, forward then
// inverse through `+proj=tmerc ... +approx` with the bases' parameters.
PeerResult RunProj(const std::string& map_base, int repetitions);

}  // namespace bench
