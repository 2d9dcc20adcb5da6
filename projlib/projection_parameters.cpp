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
double ReadAngleGroup(platform::TextItemReader& file, char positive_hemisphere) {
  const double degrees = file.NextNumber();
  const double minutes = file.NextNumber();
  const double seconds = file.NextNumber();
  std::string letter = file.NextText(platform::TextItemReader::BlankLine::kEmptyItem);
  for (char& c : letter) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const double sign = letter == std::string(1, positive_hemisphere) ? 1.0 : -1.0;
  return DmsToDegrees(sign, degrees, minutes, seconds);
}

double ReadItem(platform::TextItemReader& file, ParameterItem item) {
  if (item == ParameterItem::kLatitude) return ReadAngleGroup(file, 'N');
  if (item == ParameterItem::kLongitude) return ReadAngleGroup(file, 'E');
  return file.NextNumber();
}

}  // namespace

double DmsToDegrees(double sign, double degrees, double minutes, double seconds) {
  return (std::fabs(degrees) + std::fabs(minutes) / 60.0 + std::fabs(seconds) / 3600.0) * sign;
}

void ReadProjectionParameters(platform::TextItemReader& file, platform::Console& console,
                              int& projection_code, ProjectionParameters& parameters) {
  for (int slot = 1; slot <= 8; ++slot) parameters[slot] = 0.0;
  projection_code = file.NextInteger();
  parameters[1] = file.NextNumber();
  parameters[2] = file.NextNumber();

  const ProjectionEntry* projection = FindProjection(projection_code);
  if (!projection) {
    console.MoveCursor(25, 1);
    console.Print("INVALID PROJECTION - HIT ANY KEY TO CONTINUE");
    console.MoveCursor(25, 78);
    console.WaitKey();
    return;
  }
  int slot = 3;
  for (ParameterItem item : projection->items) parameters[slot++] = ReadItem(file, item);
}

}  // namespace projlib
