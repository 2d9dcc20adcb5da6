/*
 * Turns a projection's table row and its parameters into text for the user, and tells the unit of
 * the axes from the size of the first one. Name and centre are looked up in the dispatch table by
 * code, and the table's centring functions call back into the angle formatting here.
 */
#include "projlib/projection_description.h"

#include <cmath>
#include <cstdio>

#include "projlib/projection_table.h"

namespace projlib {
namespace {

// Semi-major axes of the Earth's ellipsoids and spheres, in kilometres.
constexpr double kEarthRadiusLow = 6300.0;
constexpr double kEarthRadiusHigh = 6400.0;

std::string AngleText(double degrees, char positive, char negative) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6f", std::fabs(degrees));
  std::string size = text;
  // The decimal point stops the stripping, so 100.000000 becomes 100 and not 1.
  size.erase(size.find_last_not_of('0') + 1);
  if (size.back() == '.') size.pop_back();
  // The sign counts only if the rounded text is not 0: -0.0000001 reads "0 E", not "0 W".
  return size + " " + (degrees < 0 && size != "0" ? negative : positive);
}

}  // namespace

std::string LatitudeText(double degrees) { return AngleText(degrees, 'N', 'S'); }
std::string LongitudeText(double degrees) { return AngleText(degrees, 'E', 'W'); }

std::string ProjectionName(int projection_code) {
  const ProjectionEntry* entry = FindProjection(projection_code);
  return entry ? std::string(entry->name) : std::string();
}

std::string ProjectionCentre(int projection_code, const ProjectionParameters& parameters) {
  const ProjectionEntry* entry = FindProjection(projection_code);
  return entry ? entry->centre(parameters) : std::string();
}

AxesUnit UnitOfAxes(const ProjectionParameters& parameters) {
  const double a = parameters[1];
  if (a >= kEarthRadiusLow && a <= kEarthRadiusHigh) return AxesUnit::kKilometres;
  if (a >= kEarthRadiusLow * 1000 && a <= kEarthRadiusHigh * 1000) return AxesUnit::kMetres;
  return AxesUnit::kOther;
}

}  // namespace projlib
