#include "projlib/projection_parameters.h"

#include <cmath>
#include <string>

#include "projlib/projection_table.h"

namespace projlib {
namespace {

// Reads degrees, minutes, seconds and the hemisphere letter. Only the letter
// sets the sign: the one letter of the positive hemisphere, in either case,
// gives +1, and anything else (S, W, an empty item, a word) gives -1. In a
// file of one item per line an empty line is the empty letter.
double ReadAngleGroup(platform::TextItemReader& file, char positive_hemisphere, std::string_view name) {
  const auto of = [name](const char* part) { return std::string(part) + " of the " + std::string(name); };
  const double degrees = file.NextNumber(of("degrees"));
  const double minutes = file.NextNumber(of("minutes"));
  const double seconds = file.NextNumber(of("seconds"));
  std::string letter =
      file.NextText(platform::TextItemReader::BlankLine::kEmptyItem, of("hemisphere letter"));
  for (char& c : letter) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const double sign = letter == std::string(1, positive_hemisphere) ? 1.0 : -1.0;
  return DmsToDegrees(sign, degrees, minutes, seconds);
}

double ReadItem(platform::TextItemReader& file, const ParameterEntry& entry) {
  if (entry.item == ParameterItem::kLatitude) return ReadAngleGroup(file, 'N', entry.name);
  if (entry.item == ParameterItem::kLongitude) return ReadAngleGroup(file, 'E', entry.name);
  return file.NextNumber(entry.name);
}

}  // namespace

double DmsToDegrees(double sign, double degrees, double minutes, double seconds) {
  return (std::fabs(degrees) + std::fabs(minutes) / 60.0 + std::fabs(seconds) / 3600.0) * sign;
}

bool ReadProjectionParameters(platform::TextItemReader& file, platform::Console& console,
                              int& projection_code, ProjectionParameters& parameters) {
  for (int slot = 1; slot <= 8; ++slot) parameters[slot] = 0.0;
  projection_code = file.NextInteger("projection code");
  parameters[1] = file.NextNumber("semi-major axis");
  parameters[2] = file.NextNumber("semi-minor axis");

  const ProjectionEntry* projection = FindProjection(projection_code);
  if (!projection) {
    console.MoveCursor(25, 1);
    console.Print("INVALID PROJECTION - HIT ANY KEY TO CONTINUE");
    console.MoveCursor(25, 78);
    console.WaitKey();
    return false;
  }
  int slot = 3;
  for (const ParameterEntry& entry : projection->items) parameters[slot++] = ReadItem(file, entry);
  return true;
}

}  // namespace projlib
