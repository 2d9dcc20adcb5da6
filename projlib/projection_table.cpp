// The dispatch table of the projection module: one row per projection code.

#include "projlib/projection_table.h"

#include "projlib/projection_description.h"

#include "projlib/albers.h"
#include "projlib/equidistant_conic.h"
#include "projlib/lambert_conformal_conic.h"
#include "projlib/mercator.h"
#include "projlib/oblique_mercator.h"
#include "projlib/polyconic.h"
#include "projlib/transverse_mercator.h"

namespace projlib {
namespace {

// One instantiation per unit class gives the rows function pointers of a single type, whichever
// class they build; the caller owns the new unit.
template <typename Unit>
std::unique_ptr<ProjectionUnit> Make() {
  return std::make_unique<Unit>();
}

using enum ParameterItem;

// The layouts of the parameter file after the axes.
constexpr ParameterEntry kCentralMeridianAndScale[] = {{kLongitude, "central meridian"},
                                                       {kNumber, "scale factor on the central meridian"}};
// The order decides the slots: the parallels land in 3 and 4 and the meridian in 5, where
// OnParallelsAndMeridian reads them by number.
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

// Where the projections of each layout are centred, from the slots the
// layout fills.
std::string OnCentralMeridian(const ProjectionParameters& p) {
  return "central meridian " + LongitudeText(p[3]);
}
std::string OnParallelsAndMeridian(const ProjectionParameters& p) {
  return "standard parallels " + LatitudeText(p[3]) + " and " + LatitudeText(p[4]) + ", central meridian " +
         LongitudeText(p[5]);
}
// Slots 3 to 5 hold the scale and the centre, so the two points of the line start at 6. A change
// to the order of the layout must be matched here, as nothing checks the slot numbers.
std::string OnCentralLine(const ProjectionParameters& p) {
  return "central line from " + LatitudeText(p[6]) + " " + LongitudeText(p[7]) + " to " + LatitudeText(p[8]) +
         " " + LongitudeText(p[9]);
}

// Rows are found by code and not by position, so their order is free, but a code must appear only
// once: the search stops at the first match. Codes 1 and 6 share layout, unit and text. The spans
// refer to the layout arrays above, which have static storage and so stay valid for the whole run.
constexpr ProjectionEntry kProjections[] = {
    {1, kCentralMeridianAndScale, &Make<TransverseMercator>, "transverse Mercator", &OnCentralMeridian},
    {6, kCentralMeridianAndScale, &Make<TransverseMercator>, "transverse Mercator", &OnCentralMeridian},
    {2, kStandardParallelsAndMeridian, &Make<Albers>, "Albers equal-area conic", &OnParallelsAndMeridian},
    {3, kStandardParallelsAndMeridian, &Make<LambertConformalConic>, "Lambert conformal conic",
     &OnParallelsAndMeridian},
    {8, kStandardParallelsAndMeridian, &Make<EquidistantConic>, "equidistant conic", &OnParallelsAndMeridian},
    {4, kCentralMeridian, &Make<Mercator>, "Mercator", &OnCentralMeridian},
    {5, kCentralMeridian, &Make<Polyconic>, "polyconic", &OnCentralMeridian},
    {7, kScaleAndThreePositions, &Make<ObliqueMercator>, "oblique Mercator", &OnCentralLine},
};

// The axes take two of the nine slots, leaving seven for items. The oblique Mercator layout has
// exactly seven and passes; an eighth would make ReadProjectionParameters write past slot 9, so
// the build stops instead.
constexpr bool EveryLayoutFitsTheSlots() {
  for (const ProjectionEntry& entry : kProjections) {
    if (entry.items.size() > ProjectionParameters::kSlots - 2) return false;
  }
  return true;
}
static_assert(EveryLayoutFitsTheSlots(), "a layout holds more items than slots 3 to 9");

}  // namespace

// The returned pointer refers to a constant row with static storage: callers may keep it and must
// not free it.
const ProjectionEntry* FindProjection(int projection_code) {
  for (const ProjectionEntry& entry : kProjections) {
    if (entry.code == projection_code) return &entry;
  }
  return nullptr;
}

std::unique_ptr<ProjectionUnit> MakeProjectionUnit(int projection_code) {
  const ProjectionEntry* entry = FindProjection(projection_code);
  return entry ? entry->make() : nullptr;
}

}  // namespace projlib
