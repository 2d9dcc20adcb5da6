/*
 * Carries what a base holds besides its lines, namely its variant, point header block and control
 * points, through text and back. ItemsOfHeaders turns them into named items, HeaderFileText and
 * ParseHeaderFile write and read these as name=value lines, and TakeHeaderItems checks them and
 * fills the headers of a base. OldHeaderFeature brings another text form into the same items, so
 * both forms can be taken the same way. A separate pair of functions writes and reads the list of
 * lines without points.
 */
#include "linebase/bases/header_items.h"

#include <sstream>

#include "linebase/bases/input_base.h"
#include "platform/number_text.h"

namespace linebase {
namespace {

// Splits at runs of white space, so blanks at the ends or doubled between words give no empty
// words.
std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::optional<Variant> VariantNamed(std::string_view name) {
  if (name == "map") return Variant::kMap;
  if (name == "drawing") return Variant::kDrawing;
  return std::nullopt;
}

// The bytes of a point header block of each variant.
constexpr std::size_t HeaderBlockBytes(Variant variant) {
  // Works from a variant known only at run time, for OldHeaderFeature, which has no coordinate
  // type to ask. A map block is twice as long as a drawing block.
  return core::BaseHeaders<float>::kPointRecordLength * (variant == Variant::kMap ? 2 : 1);
}

}  // namespace

// With a name given twice, the first item counts.
std::optional<std::string> ItemValue(const HeaderItems& items, std::string_view name) {
  for (const auto& [item, value] : items) {
    if (item == name) return value;
  }
  return std::nullopt;
}

template <typename T>
HeaderItems ItemsOfHeaders(const core::BaseHeaders<T>& headers) {
  std::string points;
  for (const core::CoordinatePair<T>& point : headers.ControlPoints) {
    // Written as x, y whatever order the base stores, so a map base gives longitude first;
    // TakeHeaderItems turns the pairs back with XYToStored.
    const core::XYPair<T> xy = core::StoredToXY<T>(point.first, point.second);
    for (const T value : {xy.x, xy.y}) points.append(points.empty() ? "" : " ").append(Shortest(value));
  }
  return {{kVariantItem, std::string(VariantName(VariantOf<T>()))},
          {kHeaderBlockItem, Hex(headers.PointHeaderBlock.data(), headers.PointHeaderBlock.size())},
          {kControlPointsItem, points}};
}

// An item that is absent leaves its field in headers as it was and its flag in the result false.
// An item that is present but malformed throws. The block is copied before the control points are
// read, so headers may be partly filled when this throws.
template <typename T>
HeaderGiven TakeHeaderItems(const HeaderItems& items, const std::string& source, std::string_view how_to_take,
                            core::BaseHeaders<T>& headers) {
  HeaderGiven given;
  if (const std::optional<std::string> variant = ItemValue(items, kVariantItem)) {
    const std::optional<Variant> named = VariantNamed(*variant);
    // Asked before the block, whose length depends on the variant: otherwise a wrong variant would
    // be reported as a wrong number of hex digits. A variant name that is not known is passed
    // over.
    if (named && *named != VariantOf<T>()) {
      // The variant's name is appended directly to how_to_take, which must therefore end where
      // that name completes it.
      throw Failure(source + " was exported from a " + *variant + " base: " + std::string(how_to_take) +
                    *variant);
    }
  }
  if (const std::optional<std::string> hex = ItemValue(items, kHeaderBlockItem)) {
    auto& block = headers.PointHeaderBlock;
    const std::optional<std::vector<std::uint8_t>> bytes = ParseHex(*hex);
    if (!bytes || bytes->size() != block.size()) {
      throw Failure(source + ": " + kHeaderBlockItem + " is not " + std::to_string(2 * block.size()) +
                    " hex digits (" + std::to_string(block.size()) + " bytes)");
    }
    std::copy(bytes->begin(), bytes->end(), block.begin());
    given.header_block = true;
  }
  if (const std::optional<std::string> points = ItemValue(items, kControlPointsItem)) {
    std::vector<T> numbers;
    for (const std::string& word : Words(*points)) {
      const std::optional<T> number = platform::ParseNumberText<T>(word);
      if (!number) break;
      numbers.push_back(*number);
    }
    // Both counts are needed: for "1 2 3 4 5 6 7 8 x" the loop stops at x with eight numbers, and
    // only the count of nine words shows the surplus.
    if (numbers.size() != 8 || Words(*points).size() != 8) {
      throw Failure(source + ": " + kControlPointsItem + " is not eight numbers X1 Y1 X2 Y2 X3 Y3 X4 Y4");
    }
    for (std::size_t i = 0; i < 4; ++i) {
      headers.ControlPoints[i] = core::XYToStored<T>(numbers[2 * i], numbers[2 * i + 1]);
    }
    given.control_points = true;
  }
  return given;
}

std::string HeaderFileName(const std::string& output) { return output + ".linebase"; }

std::string HeaderFileText(const HeaderItems& items, const std::string& output) {
  std::string text = "# the fields of the line data base exported to " + output + ", for linebase import\n";
  // Nothing is escaped, so a value must not contain a line break: ParseHeaderFile would end the
  // item there.
  for (const auto& [name, value] : items) text.append(name).append("=").append(value).append("\n");
  return text;
}

HeaderItems ParseHeaderFile(std::string_view text) {
  HeaderItems items;
  while (!text.empty()) {
    // A last line without a line break is read too: end is then npos, and substr takes all that
    // remains.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    // Lines that are no items are skipped without an error, among them the # line HeaderFileText
    // puts first. Only the first equals sign divides, so "a=b=c" gives the name a and the value
    // "b=c".
    if (line.empty() || line[0] == '#' || equals == std::string_view::npos || equals == 0) continue;
    items.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
  }
  return items;
}

std::optional<HeaderItems> OldHeaderFeature(std::optional<double> line, bool has_geometry,
                                            const std::optional<std::string>& text) {
  if (!line || *line != 0 || has_geometry || !text) return std::nullopt;
  const std::vector<std::string> words = Words(*text);
  // One word for the variant, one for the block in hex and eight for the control points.
  if (words.size() != 10) return std::nullopt;
  const std::optional<Variant> variant = VariantNamed(words[0]);
  const std::optional<std::vector<std::uint8_t>> block = ParseHex(words[1]);
  if (!variant || !block || block->size() != HeaderBlockBytes(*variant)) return std::nullopt;
  std::string points;
  for (std::size_t i = 2; i < words.size(); ++i) {
    // The number is only checked here; the word itself is kept, and TakeHeaderItems parses it in
    // the base's own type.
    if (!platform::ParseNumberText<double>(words[i])) return std::nullopt;
    points.append(i == 2 ? "" : " ").append(words[i]);
  }
  return HeaderItems{{kVariantItem, words[0]}, {kHeaderBlockItem, words[1]}, {kControlPointsItem, points}};
}

std::string LinesWithoutPointsText(const std::vector<LineWithoutPoints>& lines) {
  std::string text;
  for (const LineWithoutPoints& line : lines) {
    text.append(text.empty() ? "" : ", ").append(std::to_string(line.line));
    for (const float value : {line.code, line.aux1, line.aux2}) text.append(" ").append(Shortest(value));
  }
  return text;
}

// Empty text gives an empty list, which differs from none: none means that some entry was
// malformed, and then the entries before it are dropped as well.
std::optional<std::vector<LineWithoutPoints>> ParseLinesWithoutPoints(std::string_view text) {
  std::vector<LineWithoutPoints> lines;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::vector<std::string> words = Words(text.substr(0, comma));
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    if (words.size() != 4) return std::nullopt;
    const std::optional<double> line = platform::ParseNumberText<double>(words[0]);
    LineWithoutPoints entry;
    if (!line || *line < 1 || *line != static_cast<double>(static_cast<std::int64_t>(*line)))
      return std::nullopt;
    entry.line = static_cast<std::int64_t>(*line);
    float* fields[] = {&entry.code, &entry.aux1, &entry.aux2};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::optional<float> value = platform::ParseNumberText<float>(words[i + 1]);
      // Refused here already, since BaseBuilder would throw on such a value when the line is
      // added.
      if (!value || !StorableAsMbf(*value)) return std::nullopt;
      *fields[i] = *value;
    }
    lines.push_back(entry);
  }
  return lines;
}

// The template bodies are in this source file, so other files can link only to the types
// instantiated here.
template HeaderItems ItemsOfHeaders<float>(const core::BaseHeaders<float>&);
template HeaderItems ItemsOfHeaders<double>(const core::BaseHeaders<double>&);
template HeaderGiven TakeHeaderItems<float>(const HeaderItems&, const std::string&, std::string_view,
                                            core::BaseHeaders<float>&);
template HeaderGiven TakeHeaderItems<double>(const HeaderItems&, const std::string&, std::string_view,
                                             core::BaseHeaders<double>&);

}  // namespace linebase
