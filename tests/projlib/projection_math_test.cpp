/*
 * Pins the arithmetic behind the projections: angle wrapping, arc functions, meridian series, and
 * the iterations that turn plane quantities back into latitudes. Where the last digits matter,
 * results are compared exactly; elsewhere a tolerance applies. The iterations signal trouble
 * through a FailureReport, which writes to the console and to the caller's error variable, because
 * a failed iteration still returns a number. Converging and failing iterations return different
 * estimates, and the last two tests hold both rules.
 */
#include "projlib/projection_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/memory_console.h"
#include "projlib/projection_constants.h"

namespace projlib {
namespace {

// Clarke 1866.
const double kClarkeEs = 1.0 - (6356583.8 / 6378206.4) * (6356583.8 / 6378206.4);
// About 0.0823, against 0.00677 for es. The equal-area and conformal functions take e while the
// meridian coefficients take es; both are plain doubles, so the compiler will not catch a mix-up.
const double kClarkeE = std::sqrt(kClarkeEs);

// Both -pi and pi count as in range, so one meridian may come back with either sign. Expected
// values repeat the one-turn steps in order, because an exact comparison shows the rounding of
// each step: -3.5 pi goes to -1.5 pi, then to 0.5 pi.
TEST(WrapLongitude, ReducesByWholeTurnsIntoTheClosedHalfTurn) {
  constexpr double kTurn = 2.0 * kPi;
  struct Case {
    const char* id;
    double x, expected;
  };
  const Case kCases[] = {
      {"pi stays", kPi, kPi},
      {"-pi stays", -kPi, -kPi},
      {"0.1 stays", 0.1, 0.1},
      {"1.5 pi, one step", 1.5 * kPi, 1.5 * kPi - kTurn},
      {"-3.5 pi, two steps", -3.5 * kPi, (-3.5 * kPi + kTurn) + kTurn},
      {"190 degrees", 190 * kDegreesToRadians, 190 * kDegreesToRadians - kTurn},
  };
  for (const Case& row : kCases) EXPECT_EQ(WrapLongitude(row.x), row.expected) << row.id;
  // Eleven turns out, the stepwise value differs from the exact remainder in
  // its last digits; the stepwise one is kept.
  double stepwise = 70.2887;
  for (int i = 0; i < 11; ++i) stepwise = stepwise - kTurn;
  EXPECT_EQ(WrapLongitude(70.2887), stepwise);
  EXPECT_NE(stepwise, std::remainder(70.2887, kTurn));
  EXPECT_NEAR(WrapLongitude(1.5 * kPi), -0.5 * kPi, 1e-15);
  EXPECT_NEAR(WrapLongitude(-3.5 * kPi), 0.5 * kPi, 1e-15);
}

TEST(WrapLongitude, EndsForHugeAndNonFiniteAngles) {
  const double kInfinity = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(std::isfinite(WrapLongitude(kInfinity)));
  EXPECT_FALSE(std::isfinite(WrapLongitude(-kInfinity)));
  EXPECT_TRUE(std::isnan(WrapLongitude(std::nan(""))));
  // 1e17 is past the point where subtracting a turn changes the value.
  for (double x : {1e17, -1e17, 1e300, 1e6 * 2.0 * kPi + 0.5}) {
    const double wrapped = WrapLongitude(x);
    EXPECT_LE(std::fabs(wrapped), kPi) << x;
  }
  // Doubles near 6.3e6 lie about 9e-10 apart, so the added half radian survives only to roughly
  // that precision.
  EXPECT_NEAR(WrapLongitude(1e6 * 2.0 * kPi + 0.5), 0.5, 1e-8);
}

TEST(ArcSine, ClampsArgumentsPastOne) {
  EXPECT_EQ(ClampedArcSine(1.0000001), kHalfPi);
  EXPECT_EQ(ClampedArcSine(-2.0), -kHalfPi);
  EXPECT_EQ(ArcSine(1.0), kHalfPi);
  EXPECT_EQ(ArcSine(-1.0), -kHalfPi);
  // Exact equality pins the form atan(x / sqrt(1 - x * x)). At 1 and -1 its root is zero, yet the
  // two checks above require exactly a quarter turn.
  EXPECT_EQ(ArcSine(0.5), std::atan(0.5 / std::sqrt(0.75)));
  EXPECT_NEAR(ClampedArcSine(-0.5), -kPi / 6, 1e-15);
}

TEST(ArcCosine, IsTheTrueArccosineOverTheClampedRange) {
  const double kAbove = 1.0 + std::numeric_limits<double>::epsilon();
  // Negative arguments matter here: atan(sqrt(1 - x * x) / x) alone would give -pi/3 for -0.5
  // where the arccosine is 2 pi/3. The values around 0 guard the division by x.
  for (double x : {1.0, 0.8, 0.5, 1e-12, 0.0, -1e-12, -0.5, -0.8, -1.0}) {
    EXPECT_NEAR(ArcCosine(x), std::acos(x), 1e-15) << x;
  }
  EXPECT_EQ(ArcCosine(0.0), kHalfPi);
  EXPECT_EQ(ArcCosine(kAbove), 0.0);
  EXPECT_EQ(ArcCosine(-kAbove), kPi);
}

TEST(MeridianCoefficients, MatchTheSeriesInEs) {
  for (double es : {0.0, kClarkeEs, 0.1}) {
    const double es2 = es * es;
    const double es3 = es2 * es;
    // Doubles just below 1 are 1.1e-16 apart, so for this coefficient the tolerance of 1e-16
    // amounts to exact equality. Regrouping the terms of the series can break it.
    EXPECT_NEAR(MeridianCoefficient0(es), 1 - es / 4 - 3 * es2 / 64 - 5 * es3 / 256, 1e-16) << es;
    EXPECT_NEAR(MeridianCoefficient1(es), 3 * es / 8 + 3 * es2 / 32 + 45 * es3 / 1024, 1e-16) << es;
    EXPECT_NEAR(MeridianCoefficient2(es), 15 * es2 / 256 + 45 * es3 / 1024, 1e-16) << es;
  }
  EXPECT_EQ(MeridianCoefficient0(0.0), 1.0);
  EXPECT_EQ(MeridianCoefficient1(0.0), 0.0);
  EXPECT_EQ(MeridianCoefficient2(0.0), 0.0);
  EXPECT_EQ(MeridianCoefficient3(0.0), 0.0);
  // The e3 factor is the decimal 0.0113932291666667, not 35/3072.
  EXPECT_EQ(MeridianCoefficient3(1.0), 0.0113932291666667);
  EXPECT_NE(MeridianCoefficient3(1.0), 35.0 / 3072.0);
  EXPECT_EQ(MeridianCoefficient3(0.5), 0.125 * 0.0113932291666667);
}

TEST(LatitudeFactors, ReduceToTheSphericalFormsWhenEIsZero) {
  for (double phi : {-1.5, -0.7, 0.0, 0.3, 1.2, kHalfPi}) {
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    EXPECT_EQ(MeridianDistanceSeries(1, 0, 0, phi), phi) << phi;
    EXPECT_EQ(ParallelRadiusFactor(0, s, c), c) << phi;
    EXPECT_EQ(EqualAreaFunction(0, s), 2 * s) << phi;
    // This pair straddles e = 1e-7: just below it the spherical value must be exact, while at 1e-7
    // an error of 1e-8 is accepted.
    EXPECT_EQ(EqualAreaFunction(0.99e-7, s), 2 * s) << phi;
    EXPECT_NEAR(EqualAreaFunction(1e-7, s), 2 * s, 1e-8) << phi;
    EXPECT_NEAR(ConformalFunction(0, phi, s), std::tan(kPi / 4 - phi / 2), 1e-15) << phi;
  }
}

struct IterationCase {
  const char* id;
  // The forward function of the latitude, and the iteration that inverts it.
  std::function<double(double phi)> value;
  std::function<double(double value, FailureReport& report)> latitude;
  double tolerance;
};

const IterationCase kIterations[] = {
    {"equal area", [](double phi) { return EqualAreaFunction(kClarkeE, std::sin(phi)); },
     [](double q, FailureReport& report) { return LatitudeFromEqualArea(kClarkeE, q, report); }, 1e-10},
    {"conformal", [](double phi) { return ConformalFunction(kClarkeE, phi, std::sin(phi)); },
     [](double t, FailureReport& report) { return LatitudeFromConformal(kClarkeE, t, report); }, 1e-10},
    {"meridian distance",
     [](double phi) {
       return MeridianDistanceSeries(MeridianCoefficient0(kClarkeEs), MeridianCoefficient1(kClarkeEs),
                                     MeridianCoefficient2(kClarkeEs), phi);
     },
     [](double mu, FailureReport& report) {
       // The forward series has no e3 term, so the inverse gets 0.0 for it. Passing
       // MeridianCoefficient3 would shift the result by up to about 3.5e-9 rad, far beyond the
       // 1e-11 allowed.
       return LatitudeFromMeridianDistance(mu, MeridianCoefficient0(kClarkeEs),
                                           MeridianCoefficient1(kClarkeEs), MeridianCoefficient2(kClarkeEs),
                                           0.0, report);
     },
     1e-11},
};

TEST(LatitudeIterations, InvertTheirFunctionOnTheEllipsoidQuietly) {
  for (const IterationCase& row : kIterations) {
    for (double degrees : {-80.0, -45.0, 0.0, 30.0, 45.0, 60.0, 85.0}) {
      const double phi = degrees * kDegreesToRadians;
      platform::MemoryConsole console;
      // 7 is neither 0 nor a failure code, so an iteration that cleared the variable on success
      // would be caught too.
      double error = 7;
      FailureReport report(console, error);
      EXPECT_NEAR(row.latitude(row.value(phi), report), phi, row.tolerance) << row.id << " at " << degrees;
      EXPECT_EQ(error, 7) << row.id;
      EXPECT_EQ(console.Output(), "") << row.id;
    }
  }
}

TEST(LatitudeIterations, ReturnTheEstimateFromWhichTheConvergingCorrectionCame) {
  platform::MemoryConsole console;
  double error = 0;
  FailureReport report(console, error);
  // First corrections exactly 0 or within the tolerance: the start comes back.
  EXPECT_EQ(LatitudeFromConformal(0, 0.3, report), kHalfPi - 2 * std::atan(0.3));
  EXPECT_EQ(LatitudeFromMeridianDistance(0.7, 1, 0, 0, 0, report), 0.7);
  // Here the first correction is about 8e-13, not 0.
  EXPECT_EQ(LatitudeFromMeridianDistance(0.5, 1, 1e-12, 0, 0, report), 0.5);
  // On the sphere q is 2 sin(phi), so the latitude is the arcsine of q / 2. Here 3.0 gives 1.5,
  // which is clamped to the pole; 1.0 below gives 0.5.
  EXPECT_EQ(LatitudeFromEqualArea(0.99e-7, 3.0, report), kHalfPi);
  EXPECT_EQ(LatitudeFromEqualArea(0, 1.0, report), ClampedArcSine(0.5));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(console.Output(), "");
}

// Each iteration has its own code, 21 to 23, but the same console message. The code must outlast
// later successful calls on the same report, so a caller can check once after several steps.
TEST(LatitudeIterations, FailureReportsOnceAndKeepsAllFifteenCorrections) {
  struct Case {
    const char* id;
    std::function<double(FailureReport&)> run;
    double code;
  };
  const Case kFailures[] = {
      // q beyond its polar value.
      {"equal area", [](FailureReport& r) { return LatitudeFromEqualArea(kClarkeE, 2.0, r); }, 21},
      // A very flat ellipsoid.
      {"conformal", [](FailureReport& r) { return LatitudeFromConformal(0.9, 0.5, r); }, 22},
      // A meridian series whose fixed-point form does not contract.
      {"meridian distance", [](FailureReport& r) { return LatitudeFromMeridianDistance(0.4, 1, 2, 0, 0, r); },
       23},
  };
  for (const Case& row : kFailures) {
    platform::MemoryConsole console;
    double error = 0;
    FailureReport report(console, error);
    row.run(report);
    EXPECT_EQ(console.Output(), "LATITUDE FAILED TO CONVERGE\n") << row.id;
    EXPECT_EQ(error, row.code) << row.id;
    EXPECT_TRUE(report.Failed()) << row.id;
    // A later call that converges leaves the code alone.
    LatitudeFromMeridianDistance(0.2, 1, 0, 0, 0, report);
    EXPECT_EQ(error, row.code) << row.id;
  }

  // With e0 = 1 and only e1 the iteration is psi <- mu + e1 sin(2 psi); these
  // values give it the fixed point 1 with a contraction of -0.9, too slow for
  // 15 corrections.
  const double e1 = 0.9 / (2 * -std::cos(2.0));
  // e1 comes to about 1.081 and mu to about 0.017. The slope 2 e1 cos(2 psi) at psi = 1 is then
  // -0.9, so estimates near 1 jump from one side of it to the other and stay clearly apart.
  const double mu = 1 - e1 * std::sin(2.0);
  double psi = mu;
  double before_last = mu;
  for (int i = 0; i < 15; ++i) {
    before_last = psi;
    psi = mu + e1 * std::sin(2 * psi);
  }
  platform::MemoryConsole console;
  double error = 0;
  FailureReport report(console, error);
  const double result = LatitudeFromMeridianDistance(mu, 1, e1, 0, 0, report);
  EXPECT_EQ(error, 23);
  // On failure the result includes the fifteenth correction, unlike a converging call, which
  // returns the estimate before its last one. The check below proves that the two candidates can
  // be told apart here.
  EXPECT_NEAR(result, psi, 1e-14);
  EXPECT_GT(std::fabs(result - before_last), 1e-3);
}

}  // namespace
}  // namespace projlib
