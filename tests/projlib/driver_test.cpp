/*
 * Checks when ProjectionModule initialises a projection, how it converts between degrees and
 * radians, and what it returns and prints on failure. Most tests run on ScriptedProjections, whose
 * units share one Script with the test: flags set there before a call steer the unit, and counts
 * and arguments are read from it afterwards. The caller's previous code is the other piece of
 * state: a code that differs from it leads to an initialisation, an equal one goes straight to the
 * transform. Two tests use the module's own table instead.
 */
#include "projlib/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/memory_console.h"

namespace projlib {
namespace {

// What a scripted unit did, and how it is to behave.
struct Script {
  bool refuse_initialisation = false;
  // The inverse reports error 21 but still fills its point and returns true, so only the report
  // tells of the failure.
  bool inverse_fails_but_completes = false;
  int* previous_code_seen = nullptr;  // the caller's previous code, read at initialisation
  int made = 0;
  int initialised = 0;
  int forwards = 0;
  int inverses = 0;
  // Stays -1 until an initialisation copies the caller's code, so a missed copy cannot pass for
  // the expected 5.
  int previous_at_initialisation = -1;
  double forward_longitude = 0;
  double forward_latitude = 0;
};

// Forward writes (longitude, latitude) in radians as the plane point;
// inverse writes (x, y) as radians.
class ScriptedUnit final : public ProjectionUnit {
 public:
  explicit ScriptedUnit(Script& script) : script_(script) {}
  bool Initialise(const ProjectionParameters&, FailureReport& report) override {
    ++script_.initialised;
    if (script_.previous_code_seen) script_.previous_at_initialisation = *script_.previous_code_seen;
    // Cleared before a possible Fail; the other way round would wipe out the 301.
    report.ClearErrorCode();
    if (script_.refuse_initialisation) {
      report.Fail(301, " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE ", " SIDES OF EQUATOR");
      return false;
    }
    return true;
  }
  bool Forward(double longitude, double latitude, PlanePoint& plane, FailureReport&) const override {
    ++script_.forwards;
    script_.forward_longitude = longitude;
    script_.forward_latitude = latitude;
    // Passed on unchanged, so a test that compares the plane point sees exactly the radians the
    // module handed over.
    plane[1] = longitude;
    plane[2] = latitude;
    return true;
  }
  bool Inverse(double x, double y, GeographicPoint& geographic, FailureReport& report) const override {
    ++script_.inverses;
    geographic[1] = x;
    geographic[2] = y;
    if (script_.inverse_fails_but_completes) report.Fail(21, "LATITUDE FAILED TO CONVERGE");
    return true;
  }

 private:
  // A reference, because the module owns the unit and the test sees its doings only through the
  // script. It also lets the const transforms count their calls. The script has to outlive the
  // unit.
  Script& script_;
};

// Code 5 is the scripted unit; every other code is illegal.
class ScriptedProjections final : public ProjectionModule::Projections {
 public:
  explicit ScriptedProjections(Script& script) : script_(script) {}
  bool Has(int code) const override { return code == 5; }
  std::unique_ptr<ProjectionUnit> Make(int) const override {
    ++script_.made;
    return std::make_unique<ScriptedUnit>(script_);
  }

 private:
  Script& script_;
};

// One module on the scripted table at the start of its run; the tests of
// the real table make their own modules.
class ProjectPoint : public ::testing::Test {
 protected:
  // The order of these members matters: the script is built before the table that refers to it,
  // and both table and console before the module. Destruction runs backwards, so the module goes
  // first.
  Script script;
  ScriptedProjections projections{script};
  platform::MemoryConsole console;
  ProjectionModule module{console, projections};
  ProjectionParameters parameters;
  int previous = 0;
};

TEST_F(ProjectPoint, InitialisesOnceAfterSettingThePreviousCode) {
  // Points at the very variable passed to ProjectPoint, so the unit sees its value in the middle
  // of the call.
  script.previous_code_seen = &previous;
  GeographicPoint geographic(90, -45);
  PlanePoint plane;
  EXPECT_TRUE(module.ProjectPoint(geographic, plane, previous, 5, kForward, parameters));
  EXPECT_EQ(script.previous_at_initialisation, 5);
  EXPECT_EQ(previous, 5);
  // The initialising call also transforms its point, in radians.
  EXPECT_EQ(script.forwards, 1);
  EXPECT_EQ(plane[1], 90 * kDegreesToRadians);
  EXPECT_EQ(plane[2], -45 * kDegreesToRadians);
  // previous is 5 by now, so these calls skip the setup and reuse the one unit.
  for (int direction : {kForward, kInverse, kForward}) {
    EXPECT_TRUE(module.ProjectPoint(geographic, plane, previous, 5, direction, parameters));
  }
  EXPECT_EQ(script.made, 1);
  EXPECT_EQ(script.initialised, 1);
  EXPECT_EQ(console.Output(), "");
}

TEST_F(ProjectPoint, EveryDirectionButInverseRunsForward) {
  for (int direction : {0, 1, 3, -2, 32767}) {
    GeographicPoint geographic(10, 20);
    PlanePoint plane;
    EXPECT_TRUE(module.ProjectPoint(geographic, plane, previous, 5, direction, parameters)) << direction;
    EXPECT_EQ(plane[1], 10 * kDegreesToRadians) << direction;
  }
  EXPECT_EQ(script.forwards, 5);
  EXPECT_EQ(script.inverses, 0);
}

TEST_F(ProjectPoint, InverseReturnsDegrees) {
  GeographicPoint geographic;
  PlanePoint plane(kHalfPi, -0.25 * kPi);
  EXPECT_TRUE(module.ProjectPoint(geographic, plane, previous, 5, kInverse, parameters));
  // Exact, as the expected value is the same division; the tolerance below allows for that
  // division not giving exactly 90.
  EXPECT_EQ(geographic[1], kHalfPi / kDegreesToRadians);
  EXPECT_EQ(geographic[2], -0.25 * kPi / kDegreesToRadians);
  EXPECT_NEAR(geographic[1], 90, 1e-13);
}

TEST_F(ProjectPoint, IllegalCodeReportsAtEveryCallAndWritesNothing) {
  struct Case {
    int code;
    int direction;
  };
  // Code 0 with the previous code at 0 never reaches the initialisation.
  const Case kCases[] = {{0, kForward}, {0, kInverse},     {-1, kForward},
                         {9, kInverse}, {32767, kForward}, {-32768, kInverse}};
  for (const Case& row : kCases) {
    platform::MemoryConsole table_console;
    // Built without a table argument, so the module uses its own instead of the scripted one.
    ProjectionModule table_module(table_console);
    ProjectionParameters table_parameters;
    table_parameters[1] = table_parameters[2] = table_parameters[4] = 1;
    int table_previous = 0;
    GeographicPoint geographic(1, 2);
    PlanePoint plane(3, 4);
    // With a code other than 0 the first call finds a changed code and the later two an equal one.
    // Both paths have to print the line exactly once per call.
    for (int call = 0; call < 3; ++call) {
      EXPECT_FALSE(table_module.ProjectPoint(geographic, plane, table_previous, row.code, row.direction,
                                             table_parameters))
          << row.code;
    }
    EXPECT_EQ(table_console.Output(), "ILLEGAL PROJECTION\nILLEGAL PROJECTION\nILLEGAL PROJECTION\n")
        << row.code;
    EXPECT_EQ(table_previous, row.code);
    EXPECT_EQ(geographic[1], 1) << row.code;
    EXPECT_EQ(geographic[2], 2) << row.code;
    EXPECT_EQ(plane[1], 3) << row.code;
    EXPECT_EQ(plane[2], 4) << row.code;
  }
}

TEST_F(ProjectPoint, AfterAFailedInitialisationEveryTransformFailsQuietly) {
  script.refuse_initialisation = true;
  GeographicPoint geographic(1, 2);
  PlanePoint plane(3, 4);
  EXPECT_FALSE(module.ProjectPoint(geographic, plane, previous, 5, kForward, parameters));
  EXPECT_EQ(console.Output(), " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE \n SIDES OF EQUATOR\n");
  EXPECT_EQ(previous, 5);
  // previous already holds 5, so the refused initialisation is not tried again and its message is
  // not repeated.
  for (int direction : {kInverse, kForward, kInverse}) {
    EXPECT_FALSE(module.ProjectPoint(geographic, plane, previous, 5, direction, parameters));
  }
  EXPECT_EQ(script.initialised, 1);
  EXPECT_EQ(script.forwards + script.inverses, 0);
  EXPECT_EQ(module.ProjectionError(), 301);
  EXPECT_EQ(console.Output(), " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE \n SIDES OF EQUATOR\n");
  EXPECT_EQ(geographic[1], 1);
  EXPECT_EQ(geographic[2], 2);
  EXPECT_EQ(plane[1], 3);
  EXPECT_EQ(plane[2], 4);
}

// Prepare says whether the projection is set up: an illegal code and a
// refused initialisation are not, and print what the first call would.
TEST_F(ProjectPoint, PrepareTellsWhetherTheProjectionIsSetUp) {
  const struct {
    int code;
    bool refuse;
    bool ready;
    const char* printed;
  } cases[] = {
      {5, false, true, ""},
      {5, true, false, " EQUAL LATITUDES FOR ST. PARALLELS ON OPPOSITE \n SIDES OF EQUATOR\n"},
      {9, false, false, ""},
  };
  for (const auto& row : cases) {
    // Each row gets its own script, table, console and module, since a module remembers what it
    // has initialised.
    Script scripted;
    scripted.refuse_initialisation = row.refuse;
    ScriptedProjections table(scripted);
    platform::MemoryConsole screen;
    ProjectionModule prepared(screen, table);
    int held = 0;
    EXPECT_EQ(prepared.Prepare(held, row.code, parameters), row.ready) << row.code << ", " << row.refuse;
    EXPECT_EQ(held, row.code);
    // Checked before ProjectPoint runs: for code 9 Prepare returns false without printing.
    EXPECT_EQ(screen.Output(), row.printed) << row.code << ", " << row.refuse;
    GeographicPoint geographic(1, 2);
    PlanePoint plane;
    // held equals the code after Prepare, so this call goes straight to the transform, and a
    // refused setup is not repeated.
    EXPECT_EQ(prepared.ProjectPoint(geographic, plane, held, row.code, kForward, parameters), row.ready);
    EXPECT_EQ(scripted.initialised, row.code == 5 ? 1 : 0) << "prepared once";
  }
}

TEST_F(ProjectPoint, AStepThatCompletesAfterAFailureIsNoSuccess) {
  script.inverse_fails_but_completes = true;
  GeographicPoint geographic;
  PlanePoint plane(kPi, 0);
  // The unit returned true, yet the result is false because an error was reported during the step.
  EXPECT_FALSE(module.ProjectPoint(geographic, plane, previous, 5, kInverse, parameters));
  EXPECT_DOUBLE_EQ(geographic[1], 180);  // completed and converted all the same
  EXPECT_EQ(module.ProjectionError(), 21);
  EXPECT_EQ(console.Output(), "LATITUDE FAILED TO CONVERGE\n");
}

TEST_F(ProjectPoint, ACodeThisModuleNeverInitialisedIsNotTransformed) {
  previous = 5;  // as if initialised before, by someone else
  GeographicPoint geographic(1, 2);
  PlanePoint plane(3, 4);
  // Code 5 is in the table, but equal codes skip the setup and this module has no unit of its own
  // to run.
  EXPECT_FALSE(module.ProjectPoint(geographic, plane, previous, 5, kForward, parameters));
  EXPECT_EQ(script.initialised + script.forwards, 0);
  EXPECT_EQ(plane[1], 3);
}

TEST_F(ProjectPoint, ACallForAnotherCodeLeavesTheInitialisedProjectionAlone) {
  GeographicPoint geographic(90, 0);
  PlanePoint plane;
  EXPECT_TRUE(module.ProjectPoint(geographic, plane, previous, 5, kForward, parameters));
  // Codes the caller holds as initialised, but this module did not initialise.
  int held = 7;
  // held and the code are both 7, so no initialisation is attempted, and the unit for 5 must be
  // neither used nor replaced. previous is a separate variable and keeps its 5, which lets the
  // inverse below run on the first unit.
  EXPECT_FALSE(module.ProjectPoint(geographic, plane, held, 7, kForward, parameters));
  EXPECT_EQ(console.Output(), "ILLEGAL PROJECTION\n");
  EXPECT_TRUE(module.ProjectPoint(geographic, plane, previous, 5, kInverse, parameters));
  EXPECT_EQ(script.initialised, 1);
  EXPECT_EQ(script.inverses, 1);
}

TEST_F(ProjectPoint, ModulesKeepTheirOwnState) {
  ProjectionModule sphere(console);
  ProjectionModule ellipsoid(console);
  ProjectionParameters on_sphere;
  on_sphere[1] = on_sphere[2] = 6370997;
  on_sphere[4] = 1;
  // Same first axis, shorter second one: only the flattening tells the two setups apart.
  ProjectionParameters on_ellipsoid = on_sphere;
  on_ellipsoid[2] = 6356583.8;
  int previous_sphere = 0;
  int previous_ellipsoid = 0;
  GeographicPoint geographic(2, 45);
  PlanePoint from_sphere;
  PlanePoint from_ellipsoid;
  // Interleaved calls: each module keeps its own initialisation.
  for (int i = 0; i < 2; ++i) {
    // In the second round both previous codes are already 1, so each module works from what it
    // stored. With shared state the sphere would now be computed with the ellipsoid's axes.
    EXPECT_TRUE(sphere.ProjectPoint(geographic, from_sphere, previous_sphere, 1, kForward, on_sphere));
    EXPECT_TRUE(
        ellipsoid.ProjectPoint(geographic, from_ellipsoid, previous_ellipsoid, 1, kForward, on_ellipsoid));
  }
  // The transverse Mercator on a sphere in closed form, x = R atanh(sin longitude cos latitude),
  // where the cosine of 45 degrees is sqrt(0.5); x is about 157 km here.
  EXPECT_NEAR(from_sphere[1], 6370997 * std::atanh(std::sin(2 * kDegreesToRadians) * std::sqrt(0.5)), 1e-6);
  EXPECT_GT(std::fabs(from_sphere[2] - from_ellipsoid[2]), 1000);
}

}  // namespace
}  // namespace projlib
