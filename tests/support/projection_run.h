#pragma once

// Runs of the projection module for tests: a session of one module on one
// parameter set, the rows of a projection's table of cases and the checks of
// its failures.

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>

#include "platform/memory_console.h"
#include "projlib/failure_report.h"
#include "projlib/projection.h"

namespace testing_support {

// The ellipsoids of the projection tests, axes in metres: Clarke 1866, of the
// published worked examples, and a sphere.
constexpr double kClarkeA = 6378206.4;
constexpr double kClarkeB = 6356583.8;
constexpr double kSphereR = 6370997.0;

struct Axes {
  double a, b;
};
constexpr Axes kClarke{kClarkeA, kClarkeB};
constexpr Axes kSphere{kSphereR, kSphereR};

// Slots from 1 on, in order; the rest stay 0.
inline projlib::ProjectionParameters Slots(std::initializer_list<double> values) {
  projlib::ProjectionParameters parameters;
  int slot = 1;
  for (double value : values) parameters[slot++] = value;
  return parameters;
}

// The parameters of a conic projection (codes 2, 3 and 8).
struct Cone {
  double a, b;                            // axes, metres
  double parallel1, parallel2, meridian;  // degrees
};
inline projlib::ProjectionParameters ConeParameters(const Cone& cone) {
  return Slots({cone.a, cone.b, cone.parallel1, cone.parallel2, cone.meridian});
}

// A unit initialised directly from a parameter set, without a module, for
// its state. The error code starts at 5, so that the initialisation can be
// seen to clear it.
template <typename Unit>
struct InitialisedUnit {
  explicit InitialisedUnit(const projlib::ProjectionParameters& parameters) {
    accepted = unit.Initialise(parameters, report);
  }
  InitialisedUnit(const InitialisedUnit&) = delete;
  InitialisedUnit& operator=(const InitialisedUnit&) = delete;

  platform::MemoryConsole console;
  double error = 5;
  projlib::FailureReport report{console, error};
  Unit unit;
  bool accepted = false;
};

// One module with its own console, fed one projection code and parameter set.
class ProjectionSession {
 public:
  ProjectionSession(int code, const projlib::ProjectionParameters& parameters)
      : module_(console_), parameters_(parameters), code_(code) {}
  // The module holds on to the console.
  ProjectionSession(const ProjectionSession&) = delete;
  ProjectionSession& operator=(const ProjectionSession&) = delete;

  // Degrees in, plane units out, and back; the output point is left as it
  // was on failure.
  bool Forward(double longitude, double latitude, projlib::PlanePoint& plane) {
    projlib::GeographicPoint geographic(longitude, latitude);
    return Project(geographic, plane, projlib::kForward);
  }
  bool Inverse(double x, double y, projlib::GeographicPoint& geographic) {
    projlib::PlanePoint plane(x, y);
    return Project(geographic, plane, projlib::kInverse);
  }
  // The same, expected to succeed.
  projlib::PlanePoint Forward(double longitude, double latitude) {
    projlib::PlanePoint plane;
    EXPECT_TRUE(Forward(longitude, latitude, plane)) << longitude << ", " << latitude;
    return plane;
  }
  projlib::GeographicPoint Inverse(double x, double y) {
    projlib::GeographicPoint geographic;
    EXPECT_TRUE(Inverse(x, y, geographic)) << x << ", " << y;
    return geographic;
  }

  const platform::MemoryConsole& Console() const { return console_; }
  double Error() const { return module_.ProjectionError(); }

 private:
  bool Project(projlib::GeographicPoint& geographic, projlib::PlanePoint& plane, int direction) {
    return module_.ProjectPoint(geographic, plane, previous_, code_, direction, parameters_);
  }

  platform::MemoryConsole console_;
  projlib::ProjectionModule module_;
  projlib::ProjectionParameters parameters_;
  int previous_ = 0;
  int code_;
};

// The rows of a projection's table of cases: one position and its plane
// point on one parameter set, checked the ways the row names. Degrees for
// positions, plane units for points; every failure message names the row.
enum class Check {
  kBothWays,      // the forward near (x, y); the inverses of (x, y) and of the
                  // computed plane point near the position
  kForwardOnly,   // the forward near (x, y); the inverse gives another position
  kInverseOnly,   // the inverse of (x, y) near the position; its forward differs
  kRoundTripOnly  // no plane point known: the inverse of the forward near the position
};

struct ProjectionCase {
  Check check;
  const char* id;
  projlib::ProjectionParameters parameters;
  double longitude, latitude;  // degrees
  double x, y;                 // plane units
  double tolerance;            // plane units, of the forward
  double back_tolerance;       // degrees, of the inverses
};

inline ProjectionCase BothWays(const char* id, const projlib::ProjectionParameters& parameters,
                               double longitude, double latitude, double x, double y, double tolerance,
                               double back_tolerance) {
  return {Check::kBothWays, id, parameters, longitude, latitude, x, y, tolerance, back_tolerance};
}
inline ProjectionCase ForwardOnly(const char* id, const projlib::ProjectionParameters& parameters,
                                  double longitude, double latitude, double x, double y, double tolerance) {
  return {Check::kForwardOnly, id, parameters, longitude, latitude, x, y, tolerance, 0};
}
inline ProjectionCase InverseOnly(const char* id, const projlib::ProjectionParameters& parameters,
                                  double longitude, double latitude, double x, double y,
                                  double back_tolerance) {
  return {Check::kInverseOnly, id, parameters, longitude, latitude, x, y, 0, back_tolerance};
}
inline ProjectionCase RoundTripOnly(const char* id, const projlib::ProjectionParameters& parameters,
                                    double longitude, double latitude, double back_tolerance) {
  return {Check::kRoundTripOnly, id, parameters, longitude, latitude, 0, 0, 0, back_tolerance};
}

// The forward of the position within tolerance of (x, y); the plane point.
inline projlib::PlanePoint ExpectForward(ProjectionSession& run, const ProjectionCase& row) {
  const projlib::PlanePoint plane = run.Forward(row.longitude, row.latitude);
  EXPECT_NEAR(plane[1], row.x, row.tolerance) << row.id;
  EXPECT_NEAR(plane[2], row.y, row.tolerance) << row.id;
  return plane;
}

// The inverse of a plane point within back_tolerance of the position.
inline void ExpectInverse(ProjectionSession& run, const ProjectionCase& row, double x, double y) {
  const projlib::GeographicPoint geographic = run.Inverse(x, y);
  EXPECT_NEAR(geographic[1], row.longitude, row.back_tolerance) << row.id;
  EXPECT_NEAR(geographic[2], row.latitude, row.back_tolerance) << row.id;
}

// Every row on a module of its own for the projection code: its checks, and
// nothing on the console.
inline void ExpectCases(int code, std::span<const ProjectionCase> rows) {
  for (const ProjectionCase& row : rows) {
    ProjectionSession run(code, row.parameters);
    if (row.check == Check::kInverseOnly) {
      ExpectInverse(run, row, row.x, row.y);
    } else if (row.check == Check::kRoundTripOnly) {
      const projlib::PlanePoint plane = run.Forward(row.longitude, row.latitude);
      ExpectInverse(run, row, plane[1], plane[2]);
    } else {
      const projlib::PlanePoint plane = ExpectForward(run, row);
      if (row.check == Check::kBothWays) {
        ExpectInverse(run, row, row.x, row.y);
        ExpectInverse(run, row, plane[1], plane[2]);
      }
    }
    EXPECT_EQ(run.Console().Output(), "") << row.id;
  }
}

// The inverse of (x, y) when the latitude iteration fails: false, the
// iteration's one message line and its failure code. The point starts as
// `before` and comes back as the failure left it.
inline projlib::GeographicPoint ExpectLatitudeFailure(ProjectionSession& run, double x, double y, double code,
                                                      projlib::GeographicPoint before) {
  EXPECT_FALSE(run.Inverse(x, y, before));
  EXPECT_EQ(run.Console().Output(), "LATITUDE FAILED TO CONVERGE\n");
  EXPECT_EQ(run.Error(), code);
  return before;
}

// The same for the plane point of a position: only the latitude is written,
// in radians, near the position's; the longitude slot keeps its value.
inline void ExpectOnlyTheLatitudeInRadians(ProjectionSession& run, double longitude, double latitude,
                                           double code) {
  const projlib::PlanePoint plane = run.Forward(longitude, latitude);
  const projlib::GeographicPoint geographic =
      ExpectLatitudeFailure(run, plane[1], plane[2], code, projlib::GeographicPoint(111, 222));
  EXPECT_EQ(geographic[1], 111);
  EXPECT_NEAR(geographic[2], latitude * projlib::kDegreesToRadians, 0.01);
}

// A forward under refused parameters: false, the refusal's message lines and
// code, and the plane point left as it was.
inline void ExpectRefusedForward(ProjectionSession& run, double longitude, double latitude,
                                 const std::string& lines, double code, const std::string& id) {
  projlib::PlanePoint plane(3, 4);
  EXPECT_FALSE(run.Forward(longitude, latitude, plane)) << id;
  EXPECT_EQ(run.Console().Output(), lines) << id;
  EXPECT_EQ(run.Error(), code) << id;
  EXPECT_EQ(plane[1], 3) << id;
  EXPECT_EQ(plane[2], 4) << id;
}

// After a point that failed: the next point goes through, and the failure
// code stays until an inverse clears it. The plane point of the next point.
inline projlib::PlanePoint ExpectCodeKeptUntilAnInverse(ProjectionSession& run, double longitude,
                                                        double latitude, double code) {
  projlib::PlanePoint plane;
  EXPECT_TRUE(run.Forward(longitude, latitude, plane));
  EXPECT_EQ(run.Error(), code);
  run.Inverse(plane[1], plane[2]);
  EXPECT_EQ(run.Error(), 0);
  return plane;
}

}  // namespace testing_support
