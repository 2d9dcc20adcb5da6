#pragma once

#include <cmath>

#include "projlib/failure_report.h"
#include "projlib/projection_constants.h"

namespace projlib {

// The numerical functions shared by all projections. Angles are radians; e is
// the first eccentricity of the ellipsoid (0 for a sphere) and es its square.
// None keeps state. Only the three latitude iterations can fail: they then
// print "LATITUDE FAILED TO CONVERGE", store their failure code through the
// report and still return their last estimate.

// -1, 0 or +1 by the sign of x.
inline double Signum(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

// The larger of p and q; p when they are equal.
inline double LargerOf(double p, double q) { return q > p ? q : p; }

// The angle in (-pi, pi] whose sine has the sign of the numerator and whose
// cosine has the sign of the denominator. Where the denominator is positive
// it is the plain arctangent of the quotient, bit for bit; a negative
// denominator moves that value by a half turn toward the numerator's side; a
// zero denominator gives a quarter turn. Unlike std::atan2 it keeps the
// rounded quotient the single-argument forms were built on.
inline double QuadrantArcTangent(double numerator, double denominator) {
  if (denominator == 0) return numerator >= 0 ? kHalfPi : -kHalfPi;
  const double angle = std::atan(numerator / denominator);
  if (denominator > 0) return angle;
  return numerator >= 0 ? angle + kPi : angle - kPi;
}

// x reduced into [-pi, pi] by whole turns; exactly +-pi stays as it is.
// A non-finite x gives a non-finite result.
double WrapLongitude(double x);

// Arcsine of x, -1 <= x <= 1.
double ArcSine(double x);
// Arcsine of x clamped into [-1, 1], for quotients that rounding pushes a
// little past +-1.
double ClampedArcSine(double x);
// Arccosine of x clamped into [-1, 1]; in [0, pi].
double ArcCosine(double x);

// Coefficients e0 to e3 of the meridian-distance series, from es.
double MeridianCoefficient0(double es);
double MeridianCoefficient1(double es);
double MeridianCoefficient2(double es);
double MeridianCoefficient3(double es);

// Meridian distance from the equator to latitude phi divided by the
// semi-major axis (the three-term series).
double MeridianDistanceSeries(double e0, double e1, double e2, double phi);

// m: radius of the parallel of latitude phi divided by the semi-major axis.
double ParallelRadiusFactor(double e, double sin_phi, double cos_phi);

// q(phi) of the equal-area projections.
double EqualAreaFunction(double e, double sin_phi);

// t(phi) of the conformal projections.
double ConformalFunction(double e, double phi, double sin_phi);

// The latitude phi with q(phi) = q; failure code 21.
double LatitudeFromEqualArea(double e, double q, FailureReport& report);
// The latitude phi with t(phi) = t; failure code 22.
double LatitudeFromConformal(double e, double t, FailureReport& report);
// The footpoint latitude whose four-term series equals mu; failure code 23.
double LatitudeFromMeridianDistance(double mu, double e0, double e1, double e2, double e3,
                                    FailureReport& report);

}  // namespace projlib
