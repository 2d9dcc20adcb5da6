// Whole runs of the built takvur with piped answers, one small map base per
// projection (Lambert conformal conic, equidistant conic, oblique Mercator).
// The output base must be the one the projection module and the thinning give
// when called directly.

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

// Clarke 1866 in kilometres: plane distances times 1000 are metres.
const std::string kClarkeKm = "6378.2064\n6356.5838\n";

struct RunCase {
  const char* id;
  std::string parameter_file;
  double code;          // of the line: 5 thinned whole, 450 by pieces
  MapPoints line;       // (latitude, longitude)
  double tolerance;     // metres
  std::size_t kept;     // points the thinning keeps
  double return_error;  // degrees: how far a kept point may come back from where it was
};

// Near 35 N, 75 W, where a degree of longitude is 91.29 km: up the meridian,
// the second point 5 m east of it on the ground.
const MapPoints kOffTheMeridian = {{35.000, -75.0}, {35.001, -75.0 + 0.005 / 91.29}, {35.002, -75.0}, {35.010, -75.0}};
// A ring of about a kilometre near 40 N, 75 W (85.40 km to the degree of
// longitude), closed on its first point; the third point lies 5 m east of
// the ring's eastern side.
const MapPoints kRing = {{40.000, -75.000}, {40.000, -74.990}, {40.0045, -74.990 + 0.005 / 85.40},
                         {40.009, -74.990}, {40.009, -75.000}, {40.000, -75.000}};

// clang-format off
const RunCase kRuns[] = {
    {"Lambert conformal conic", "3\n" + kClarkeKm + "33,0,0,N\n45,0,0,N\n96,0,0,W\n", 5, kOffTheMeridian, 10, 3, 1e-8},
    // Forward and inverse meridian series differ by the e3 term: latitudes
    // come back some 1e-7 degrees off at 35 degrees.
    {"equidistant conic", "8\n" + kClarkeKm + "29,30,0,N\n45,30,0,N\n96,0,0,W\n", 5, kOffTheMeridian, 4, 4, 3e-7},
    {"oblique Mercator", "7\n" + kClarkeKm + "0.9996\n40,0,0,N\n0,0,0,E\n47,30,0,N\n122,30,0,W\n27,30,0,N\n72,30,0,W\n", 450, kRing, 10, 5, 1e-8},
};
// clang-format on

TEST(TakvurRuns, ThinInTheLambertEquidistantAndObliqueMercatorPlanes) {
  for (const RunCase& row : kRuns) {
    TempDirectory dir;
    WriteText(dir.Path() / "P.PRM", row.parameter_file);
    PutBase(dir.Path(), "IN", BaseBuilder(true).Line(row.code, row.line, 1, 2).Build());
    const auto result = testing_support::RunPiped(TAKVUR_PATH, dir.Path(),
                                                  "IN\nOUT\nP.PRM\n" + std::to_string(row.tolerance) + "\n-1\n");
    ASSERT_EQ(result.status, 0) << row.id << ": " << result.err;

    const MapPoints want =
        testing_support::ProjectThinAndReturn(row.parameter_file, row.line, row.tolerance, row.code == 450);
    EXPECT_EQ(want.size(), row.kept) << row.id;
    const BaseBytes expected = BaseBuilder(true).Line(row.code, want, 1, 2).HeaderTail(1, 2).Build();
    const BaseBytes out = GetBase(dir.Path(), "OUT");
    EXPECT_EQ(out.index, expected.index) << row.id;
    EXPECT_EQ(out.points, expected.points) << row.id;
    for (const auto& p : want) {
      bool near = false;
      for (const auto& q : row.line) {
        near |= std::fabs(p[0] - q[0]) < row.return_error && std::fabs(p[1] - q[1]) < row.return_error;
      }
      EXPECT_TRUE(near) << row.id << ": " << p[0] << ", " << p[1];
    }
  }
}

}  // namespace
