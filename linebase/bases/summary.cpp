/*
 * Gives the fixed word for a line kind; a value outside the named cases also reads "copied".
 */
#include "linebase/bases/summary.h"

namespace linebase {

std::string_view KindName(core::LineKind kind) {
  switch (kind) {
    case core::LineKind::kWholeLine:
      return "whole-line";
    case core::LineKind::kPieces:
      return "piece";
    case core::LineKind::kCopied:
      break;
  }
  return "copied";
}

}  // namespace linebase
