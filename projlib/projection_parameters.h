#pragma once

#include "platform/console.h"
#include "platform/text_items.h"
#include "projlib/projection_types.h"

namespace projlib {

// Reads the projection-parameter file in one pass: the projection code, the
// two axes, then the items of the code's row in the dispatch table
// (projection_table.h): numbers, and angle groups of degrees, minutes,
// seconds and a hemisphere letter, stored as signed decimal degrees. Slots 1
// to 8 are cleared first, so slots the code does not fill read 0; slot 9 is
// written only by code 7. A code no projection has reads nothing further: the
// message on row 25 and one key wait, then a normal return with the code kept.
// A file that ends early or a word where a number belongs stops the run (the
// reader throws platform::RunFailure, naming the item expected). False for a
// code no projection has.
bool ReadProjectionParameters(platform::TextItemReader& file, platform::Console& console,
                              int& projection_code, ProjectionParameters& parameters);

// (|degrees| + |minutes| / 60 + |seconds| / 3600) times sign (+1 or -1).
double DmsToDegrees(double sign, double degrees, double minutes, double seconds);

}  // namespace projlib
