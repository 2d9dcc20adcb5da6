#include "projlib/projection_math.h"

#include <cmath>

namespace projlib {
namespace {

constexpr char kNoConvergence[] = "LATITUDE FAILED TO CONVERGE";
// Each latitude iteration stops after this many corrections.
constexpr int kMaxCorrections = 15;

}  // namespace

double WrapLongitude(double x) {
  if (!std::isfinite(x)) return std::nan("");
  constexpr double kTurn = 2.0 * kPi;
  // Past a thousand turns the step-by-step reduction grows slow, and far out
  // a step no longer changes x at all; such an angle is reduced at once.
  constexpr double kStepwiseLimit = 1024.0 * kTurn;
  if (std::fabs(x) > kStepwiseLimit) x = std::remainder(x, kTurn);
  while (std::fabs(x) > kPi) x = x - Signum(x) * kTurn;
  return x;
}

double ArcSine(double x) {
  if (x == 1.0) return kHalfPi;
  if (x == -1.0) return -kHalfPi;
  return std::atan(x / std::sqrt(1.0 - x * x));
}

double ClampedArcSine(double x) {
  if (std::fabs(x) > 1.0) x = Signum(x) * 1.0;
  return ArcSine(x);
}

double ArcCosine(double x) {
  if (x > 1.0) {
    x = 1.0;
  } else if (x < -1.0) {
    x = -1.0;
  }
  if (x == 0.0) return kHalfPi;
  const double angle = std::atan(std::sqrt(1.0 - x * x) / x);
  // The quotient's arctangent lies in (-pi/2, 0) for a negative x; the
  // arccosine lies a half turn above it.
  return x < 0.0 ? kPi + angle : angle;
}

double MeridianCoefficient0(double es) { return 1.0 - 0.25 * es * (1.0 + es * (1.25 * es + 3.0) / 16.0); }

double MeridianCoefficient1(double es) { return 0.375 * es * (1.0 + 0.25 * es * (1.0 + 0.46875 * es)); }

double MeridianCoefficient2(double es) { return 0.05859375 * es * es * (1.0 + 0.75 * es); }

double MeridianCoefficient3(double es) {
  // This decimal, not 35/3072: it lies 20 units in the last place above it,
  // and the footpoint latitudes depend on it bit for bit.
  return std::pow(es, 3.0) * 0.0113932291666667;
}

double MeridianDistanceSeries(double e0, double e1, double e2, double phi) {
  return e0 * phi - e1 * std::sin(2.0 * phi) + e2 * std::sin(4.0 * phi);
}

double ParallelRadiusFactor(double e, double sin_phi, double cos_phi) {
  const double c = e * sin_phi;
  return cos_phi / std::sqrt(1.0 - c * c);
}

double EqualAreaFunction(double e, double sin_phi) {
  if (e >= kSphereThreshold) {
    const double c = e * sin_phi;
    return (1.0 - e * e) * (sin_phi / (1.0 - c * c) - std::log((1.0 - c) / (1.0 + c)) * 0.5 / e);
  }
  return 2.0 * sin_phi;
}

double ConformalFunction(double e, double phi, double sin_phi) {
  const double c = e * sin_phi;
  return std::tan(0.5 * (kHalfPi - phi)) / std::pow((1.0 - c) / (1.0 + c), 0.5 * e);
}

// The three iterations return the estimate from which the converging
// correction was computed, not the corrected value.

double LatitudeFromEqualArea(double e, double q, FailureReport& report) {
  constexpr double kTolerance = 1e-10;
  double phi = ClampedArcSine(0.5 * q);
  if (e < kSphereThreshold) return phi;
  const double es = e * e;
  double psi = phi;
  for (int i = 0; i < kMaxCorrections; ++i) {
    const double s = std::sin(psi);
    const double c = std::cos(psi);
    const double k = e * s;
    const double w = 1.0 - k * k;
    const double delta =
        (q / (1.0 - es) - s / w + std::log((1.0 - k) / (1.0 + k)) * 0.5 / e) * 0.5 * w * w / c;
    psi = psi + delta;
    if (std::fabs(delta) <= kTolerance) return phi;
    phi = psi;
  }
  report.Fail(21, kNoConvergence);
  return phi;
}

double LatitudeFromConformal(double e, double t, FailureReport& report) {
  constexpr double kTolerance = 1e-10;
  const double h = 0.5 * e;
  double psi = kHalfPi - 2.0 * std::atan(t);
  double phi = psi;
  for (int i = 0; i < kMaxCorrections; ++i) {
    const double k = e * std::sin(psi);
    const double delta = kHalfPi - 2.0 * std::atan(t * std::pow((1.0 - k) / (1.0 + k), h)) - psi;
    psi = psi + delta;
    if (std::fabs(delta) <= kTolerance) return phi;
    phi = psi;
  }
  report.Fail(22, kNoConvergence);
  return phi;
}

double LatitudeFromMeridianDistance(double mu, double e0, double e1, double e2, double e3,
                                    FailureReport& report) {
  constexpr double kTolerance = 1e-11;
  double psi = mu;
  double phi = psi;
  for (int i = 0; i < kMaxCorrections; ++i) {
    const double delta =
        (mu + e1 * std::sin(2.0 * psi) - e2 * std::sin(4.0 * psi) + e3 * std::sin(6.0 * psi)) / e0 - psi;
    psi = psi + delta;
    if (std::fabs(delta) <= kTolerance) return phi;
    phi = psi;
  }
  report.Fail(23, kNoConvergence);
  return phi;
}

}  // namespace projlib
