#pragma once

// The kind of a line by its code, and where the pieces of a piece-code line
// end. A tool that only classifies or draws lines needs nothing more.

#include <cstdint>

namespace core {

// What a selected line's code asks for (ranges inclusive, compared as
// numbers).
enum class LineKind { kWholeLine, kPieces, kCopied };

inline LineKind KindOfCode(float line_code) {
  if (line_code >= 1.0f && line_code <= 99.0f) return LineKind::kWholeLine;
  if (line_code >= 400.0f && line_code <= 499.0f) return LineKind::kPieces;
  return LineKind::kCopied;
}

// The last point of the piece of a piece-code line that starts at point
// start (indices from 0, start < count): the first later point equal to the
// piece's first point in both coordinates, else the last point of the line.
// The next piece starts after it.
template <typename T>
std::int32_t PieceEnd(const T* x, const T* y, std::int32_t start, std::int32_t count) {
  for (std::int32_t k = start + 1; k < count; ++k) {
    if (x[k] == x[start] && y[k] == y[start]) return k;
  }
  return count - 1;
}

}  // namespace core
