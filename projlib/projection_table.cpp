// The dispatch table of the projection module: one row per projection code.

#include <iterator>

#include "projlib/albers.h"
#include "projlib/equidistant_conic.h"
#include "projlib/lambert_conformal_conic.h"
#include "projlib/mercator.h"
#include "projlib/oblique_mercator.h"
#include "projlib/polyconic.h"
#include "projlib/projection_unit.h"
#include "projlib/transverse_mercator.h"

namespace projlib {
namespace {

template <typename Unit>
std::unique_ptr<ProjectionUnit> Make() {
  return std::make_unique<Unit>();
}

struct ProjectionEntry {
  int code;
  std::unique_ptr<ProjectionUnit> (*make)();
};

constexpr ProjectionEntry kProjections[] = {
    {1, &Make<TransverseMercator>},
    {6, &Make<TransverseMercator>},
    {2, &Make<Albers>},
    {4, &Make<Mercator>},
    {5, &Make<Polyconic>},
    {3, &Make<LambertConformalConic>},
    {7, &Make<ObliqueMercator>},
    {8, &Make<EquidistantConic>},
};

}  // namespace

std::unique_ptr<ProjectionUnit> MakeProjectionUnit(int projection_code) {
  for (const ProjectionEntry& entry : kProjections) {
    if (entry.code == projection_code) return entry.make();
  }
  return nullptr;
}

}  // namespace projlib
