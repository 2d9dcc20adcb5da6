// The dispatch table of the projection module: one row per projection code.

#include "projlib/projection_table.h"

#include "projlib/albers.h"
#include "projlib/equidistant_conic.h"
#include "projlib/lambert_conformal_conic.h"
#include "projlib/mercator.h"
#include "projlib/oblique_mercator.h"
#include "projlib/polyconic.h"
#include "projlib/transverse_mercator.h"

namespace projlib {
namespace {

// Each instantiation is a function of the same type whatever the unit class, so a table row can
// hold its address in make as a constant.
template <typename Unit>
std::unique_ptr<ProjectionUnit> Make() {
  return std::make_unique<Unit>();
}

using enum ParameterItem;

// The layouts of the parameter file after the axes.
constexpr ParameterEntry kCentralMeridianAndScale[] = {{kLongitude, "central meridian"},
                                                       {kNumber, "scale factor on the central meridian"}};
// Entry order is slot order: ReadProjectionParameters stores the first entry in slot 3, so here
// the parallels land in slots 3 and 4 and the meridian in slot 5.
constexpr ParameterEntry kStandardParallelsAndMeridian[] = {{kLatitude, "first standard parallel"},
                                                            {kLatitude, "second standard parallel"},
                                                            {kLongitude, "central meridian"}};
constexpr ParameterEntry kCentralMeridian[] = {{kLongitude, "central meridian"}};
// The scale factor, then three positions: the centre (its longitude not
// used) and the two points of the central line.
constexpr ParameterEntry kScaleAndThreePositions[] = {
    {kNumber, "scale factor at the centre"},       {kLatitude, "latitude of the centre"},
    {kLongitude, "longitude of the centre"},       {kLatitude, "latitude of the first point"},
    {kLongitude, "longitude of the first point"},  {kLatitude, "latitude of the second point"},
    {kLongitude, "longitude of the second point"},
};

// Rows are found by code, so their order is free, but a code must stand only once because the
// first match wins. The item spans point at the arrays above and copy nothing.
constexpr ProjectionEntry kProjections[] = {
    {1, kCentralMeridianAndScale, &Make<TransverseMercator>},
    {6, kCentralMeridianAndScale, &Make<TransverseMercator>},
    {2, kStandardParallelsAndMeridian, &Make<Albers>},
    {3, kStandardParallelsAndMeridian, &Make<LambertConformalConic>},
    {8, kStandardParallelsAndMeridian, &Make<EquidistantConic>},
    {4, kCentralMeridian, &Make<Mercator>},
    {5, kCentralMeridian, &Make<Polyconic>},
    {7, kScaleAndThreePositions, &Make<ObliqueMercator>},
};

// Slots 1 and 2 hold the axes, which leaves 9 - 2 = 7 for a layout; kScaleAndThreePositions, with
// 7 entries, just fits. ProjectionParameters does not check its index, so an eighth entry would
// write past the array.
constexpr bool EveryLayoutFitsTheSlots() {
  for (const ProjectionEntry& entry : kProjections) {
    if (entry.items.size() > ProjectionParameters::kSlots - 2) return false;
  }
  return true;
}
static_assert(EveryLayoutFitsTheSlots(), "a layout holds more items than slots 3 to 9");

}  // namespace

// The result points into the static table: it stays valid for the whole run and is not the
// caller's to free.
const ProjectionEntry* FindProjection(int projection_code) {
  for (const ProjectionEntry& entry : kProjections) {
    if (entry.code == projection_code) return &entry;
  }
  return nullptr;
}

// Builds a new unit at each call, owned by the caller, who must run Initialise before the point
// steps.
std::unique_ptr<ProjectionUnit> MakeProjectionUnit(int projection_code) {
  const ProjectionEntry* entry = FindProjection(projection_code);
  return entry ? entry->make() : nullptr;
}

}  // namespace projlib
