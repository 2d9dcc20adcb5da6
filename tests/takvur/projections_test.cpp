// Whole runs of the built takvur with piped answers, one small map base per
// projection and tolerance. The output base must be the one the projection
// module and the thinning give when called directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "support/map_filter_round.h"
#include "support/program_run.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::GetBase;
using testing_support::MapPoints;
using testing_support::PutBase;
using testing_support::TempDirectory;
using testing_support::WriteText;

// Clarke 1866 in kilometres: plane distances times 1000 are metres.
const std::string kClarkeKm = "6378.2064\n6356.5838\n";

// A line of a kilometre up a meridian whose second point lies 5 m east of it
// on the ground (kilometres to the degree of longitude at the latitude
// given). Over that kilometre the meridian is as good as straight in the
// planes it is projected to here, so the other points stay on the chord.
MapPoints FiveMetresOffTheMeridian(double latitude, double longitude, double km_per_degree) {
  return {{latitude, longitude},
          {latitude + 0.001, longitude + 0.005 / km_per_degree},
          {latitude + 0.002, longitude},
          {latitude + 0.010, longitude}};
}
const MapPoints kAt40North = FiveMetresOffTheMeridian(40, -75, 85.40);
const MapPoints kAt35North = FiveMetresOffTheMeridian(35, -75, 91.29);
const MapPoints kAt10North = FiveMetresOffTheMeridian(10, -75, 109.64);

// A ring of about a kilometre near 40 N, 75 W (85.40 km to the degree of
// longitude), closed on its first point; the third point lies 5 m east of
// the ring's eastern side.
const MapPoints kRing = {{40.000, -75.000}, {40.000, -74.990}, {40.0045, -74.990 + 0.005 / 85.40},
                         {40.009, -74.990}, {40.009, -75.000}, {40.000, -75.000}};

// One run of the projection's line at a tolerance, in metres, and the
// points the thinning keeps.
struct Thinning {
  double tolerance;
  std::size_t kept;
};

struct ProjectionRuns {
  const char* id;
  std::string parameter_file;
  double code;     // of the line: 5 thinned whole, 450 by pieces
  MapPoints line;  // (latitude, longitude)
  std::vector<Thinning> thinnings;
  double return_error;  // degrees: how far a kept point may come back from where it was
};

// Some 5 m off the chord in the plane (the scale is near 1 on these lines):
// dropped within 10 m, kept within 4 m; the first split of an open line keeps
// the third point. Kept points come back to the iterations' tolerance, about
// a millimetre.
// clang-format off
const ProjectionRuns kProjections[] = {
    {"transverse Mercator", "1\n" + kClarkeKm + "75,0,0,W\n0.9996\n", 5, kAt40North, {{10, 3}, {4, 4}}, 1e-8},
    {"Mercator", "4\n" + kClarkeKm + "75,0,0,W\n", 5, kAt10North, {{10, 3}, {4, 4}}, 1e-8},
    {"polyconic", "5\n" + kClarkeKm + "96,0,0,W\n", 5, kAt40North, {{10, 3}, {4, 4}}, 1e-8},
    {"Albers", "2\n" + kClarkeKm + "29,30,0,N\n45,30,0,N\n96,0,0,W\n", 5, kAt35North, {{10, 3}, {4, 4}}, 1e-8},
    {"Lambert conformal conic", "3\n" + kClarkeKm + "33,0,0,N\n45,0,0,N\n96,0,0,W\n", 5, kAt35North, {{10, 3}, {4, 4}}, 1e-8},
    // Forward and inverse meridian series differ by the e3 term: latitudes
    // come back some 1e-7 degrees off at 35 degrees.
    {"equidistant conic", "8\n" + kClarkeKm + "29,30,0,N\n45,30,0,N\n96,0,0,W\n", 5, kAt35North, {{10, 3}, {4, 4}}, 3e-7},
    // The ring by pieces: the point off its side dropped.
    {"oblique Mercator", "7\n" + kClarkeKm + "0.9996\n40,0,0,N\n0,0,0,E\n47,30,0,N\n122,30,0,W\n27,30,0,N\n72,30,0,W\n", 450, kRing, {{10, 5}}, 1e-8},
};
// clang-format on

TEST(TakvurProjections, ThinInTheProjectionPlaneWithAToleranceInMetres) {
  for (const ProjectionRuns& row : kProjections) {
    for (const Thinning& thinning : row.thinnings) {
      const std::string id = std::string(row.id) + ", " + std::to_string(thinning.tolerance) + " m";
      TempDirectory dir;
      WriteText(dir.Path() / "P.PRM", row.parameter_file);
      PutBase(dir.Path(), "IN", BaseBuilder(true).Line(row.code, row.line, 1, 2).Build());
      const auto result = testing_support::RunPiped(
          TAKVUR_PATH, dir.Path(), "IN\nOUT\nP.PRM\n" + std::to_string(thinning.tolerance) + "\n-1\n");
      ASSERT_EQ(result.status, 0) << id << ": " << result.err;

      const MapPoints want = testing_support::ProjectThinAndReturn(row.parameter_file, row.line,
                                                                   thinning.tolerance, row.code == 450);
      EXPECT_EQ(want.size(), thinning.kept) << id;
      const BaseBytes expected = BaseBuilder(true).Line(row.code, want, 1, 2).HeaderTail(1, 2).Build();
      const BaseBytes out = GetBase(dir.Path(), "OUT");
      EXPECT_EQ(out.index, expected.index) << id;
      EXPECT_EQ(out.points, expected.points) << id;
      for (const auto& p : want) {
        bool near = false;
        for (const auto& q : row.line) {
          near |= std::fabs(p[0] - q[0]) < row.return_error && std::fabs(p[1] - q[1]) < row.return_error;
        }
        EXPECT_TRUE(near) << id << ": " << p[0] << ", " << p[1];
      }
    }
  }
}

}  // namespace
