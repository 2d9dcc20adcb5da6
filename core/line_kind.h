#pragma once

// The kind of a line by its code, and where the pieces of a piece-code line
// end. A tool that only classifies or draws lines needs nothing more.

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// What a selected line's code asks for.
enum class LineKind { kWholeLine, kPieces, kCopied };

// The codes of a kind: low to high, inclusive, compared as numbers (99.5 is
// no whole-line code).
struct CodeRange {
  int low;
  int high;

  constexpr bool Holds(float line_code) const {
    return line_code >= static_cast<float>(low) && line_code <= static_cast<float>(high);
  }
};

constexpr CodeRange kWholeLineCodes{1, 99};
constexpr CodeRange kPieceCodes{400, 499};

inline LineKind KindOfCode(float line_code) {
  if (kWholeLineCodes.Holds(line_code)) return LineKind::kWholeLine;
  if (kPieceCodes.Holds(line_code)) return LineKind::kPieces;
  return LineKind::kCopied;
}

// The codes of a kind as the help texts give them: "1-99", or with between
// " to ", "1 to 99".
inline std::string CodeRangeText(CodeRange codes, std::string_view between = "-") {
  return std::to_string(codes.low) + std::string(between) + std::to_string(codes.high);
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
