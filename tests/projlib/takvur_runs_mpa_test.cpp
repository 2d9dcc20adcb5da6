// Whole runs of the built takvur with piped answers, one small map base per
// projection (Mercator, polyconic, Albers). The output base must be the one
// the projection module and the thinning give when called directly.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/program_run.h"
#include "support/projection_run.h"
#include "support/test_bases.h"

namespace {

using testing_support::BaseBuilder;
using testing_support::BaseBytes;
using testing_support::GetBase;
using testing_support::MapPoints;
using testing_support::PutBase;
using testing_support::TempDirectory;
using testing_support::WriteText;

struct RunCase {
  const char* id;
  std::string parameter_file;  // Clarke 1866 in kilometres: plane distances times 1000 are metres
  MapPoints line;              // (latitude, longitude)
};

// A line up a meridian whose second point lies 5 m east of it on the ground
// (degrees of longitude per kilometre at the latitude given). Meridians are
// straight in all three planes, so the other points stay on the chord.
MapPoints FiveMetresOffTheMeridian(double latitude, double longitude, double km_per_degree) {
  return {{latitude, longitude},
          {latitude + 0.001, longitude + 0.005 / km_per_degree},
          {latitude + 0.002, longitude},
          {latitude + 0.010, longitude}};
}

const RunCase kRuns[] = {
    {"Mercator", "4\n6378.2064\n6356.5838\n75,0,0,W\n", FiveMetresOffTheMeridian(10, -75, 109.64)},
    {"polyconic", "5\n6378.2064\n6356.5838\n96,0,0,W\n", FiveMetresOffTheMeridian(40, -75, 85.40)},
    {"Albers", "2\n6378.2064\n6356.5838\n29,30,0,N\n45,30,0,N\n96,0,0,W\n",
     FiveMetresOffTheMeridian(35, -75, 91.29)},
};

TEST(TakvurRuns, ThinInTheMercatorPolyconicAndAlbersPlanes) {
  for (const RunCase& row : kRuns) {
    for (double tolerance : {10.0, 4.0}) {
      TempDirectory dir;
      WriteText(dir.Path() / "P.PRM", row.parameter_file);
      PutBase(dir.Path(), "IN", BaseBuilder(true).Line(5, row.line, 1, 2).Build());
      const auto result = testing_support::RunPiped(
          TAKVUR_PATH, dir.Path(), "IN\nOUT\nP.PRM\n" + std::to_string(tolerance) + "\n-1\n");
      ASSERT_EQ(result.status, 0) << row.id << ": " << result.err;

      const MapPoints want = testing_support::ProjectThinAndReturn(row.parameter_file, row.line, tolerance, false);
      // Some 5 m off the chord in the plane (the scale is near 1 on these
      // lines): dropped within 10 m, kept within 4 m; the first split of an
      // open line keeps the third point.
      EXPECT_EQ(want.size(), tolerance == 10.0 ? 3u : 4u) << row.id;
      const BaseBytes expected = BaseBuilder(true).Line(5, want, 1, 2).HeaderTail(1, 2).Build();
      const BaseBytes out = GetBase(dir.Path(), "OUT");
      EXPECT_EQ(out.index, expected.index) << row.id << ", " << tolerance;
      EXPECT_EQ(out.points, expected.points) << row.id << ", " << tolerance;
      // Kept points come back where they were, to the iterations' tolerance.
      for (const auto& p : want) {
        bool near = false;
        for (const auto& q : row.line) near |= std::fabs(p[0] - q[0]) < 1e-8 && std::fabs(p[1] - q[1]) < 1e-8;
        EXPECT_TRUE(near) << row.id << ": " << p[0] << ", " << p[1];
      }
    }
  }
}

}  // namespace
