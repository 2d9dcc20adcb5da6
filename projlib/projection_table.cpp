// The dispatch table of the projection module: one row per projection code.

#include <iterator>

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
};

}  // namespace

std::unique_ptr<ProjectionUnit> MakeProjectionUnit(int projection_code) {
  for (const ProjectionEntry& entry : kProjections) {
    if (entry.code == projection_code) return entry.make();
  }
  return nullptr;
}

}  // namespace projlib
