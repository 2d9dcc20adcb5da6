/*
 * Cuts a text held in memory into items, with one position that only moves forward. NextText finds
 * the item and consumes the separator after it; the number reads take their text from it through
 * NumberItem and then convert it. Between calls at_line_start_ remembers whether the last item
 * ended its line, which decides whether blank lines are looked for and whether the end of the
 * contents is a failure. Failures are thrown as RunFailure with the file and, if given, the
 * expected item.
 */
#include "platform/text_items.h"

#include <cmath>
#include <optional>

#include "platform/console.h"
#include "platform/failure.h"
#include "platform/quoted_text.h"

namespace platform {
namespace {

// Old DOS editors end a text file with Ctrl-Z.
constexpr char kDosEndOfFile = '\x1a';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// " (ITEM)" after a message, for an item that is named.
std::string Expected(std::string_view expected) {
  return expected.empty() ? std::string() : " (" + std::string(expected) + ")";
}

}  // namespace

TextItemReader::TextItemReader(std::string file_name, std::string contents)
    : file_name_(std::move(file_name)), contents_(std::move(contents)) {
  const std::size_t end = contents_.find(kDosEndOfFile);
  if (end != std::string::npos) contents_.resize(end);
}

std::string TextItemReader::NextText(BlankLine blank_line, std::string_view expected) {
  const std::size_t n = contents_.size();
  std::size_t i = position_;
  // Lines that hold only blanks are skipped, unless such a line is the item.
  while (at_line_start_) {
    std::size_t j = i;
    while (j < n && IsBlank(contents_[j])) ++j;
    // Tested before the blank-line choice, so blanks at the very end of the contents are a missing
    // item, not an empty one.
    if (j == n) throw RunFailure("Input past end of file: " + QuotedText(file_name_) + Expected(expected));
    if (blank_line == BlankLine::kEmptyItem) break;
    if (contents_[j] == '\n') {
      i = j + 1;
    } else if (contents_[j] == '\r') {
      // CR LF is one line end, and a CR alone is one too.
      i = (j + 1 < n && contents_[j + 1] == '\n') ? j + 2 : j + 1;
    } else {
      break;
    }
  }
  while (i < n && IsBlank(contents_[i])) ++i;
  std::string item;
  const auto is_separator = [](char c) { return c == ',' || c == '\n' || c == '\r'; };
  if (i < n && contents_[i] == '"') {
    // Commas and line ends inside the quotes belong to the item; without a closing quote it runs
    // to the end of the contents. Anything between the closing quote and the next separator is
    // passed over: "A"x,5 gives A, then 5.
    const std::size_t close = contents_.find('"', i + 1);
    const std::size_t stop = close == std::string::npos ? n : close;
    item = contents_.substr(i + 1, stop - i - 1);
    i = stop == n ? n : stop + 1;
    while (i < n && !is_separator(contents_[i])) ++i;
  } else {
    const std::size_t start = i;
    while (i < n && !is_separator(contents_[i])) ++i;
    item = std::string(TrimBlanks(std::string_view(contents_).substr(start, i - start)));
  }

  // Consume the separator.
  at_line_start_ = false;
  if (i < n) {
    if (contents_[i] == ',') {
      ++i;
    } else {
      i = (contents_[i] == '\r' && i + 1 < n && contents_[i + 1] == '\n') ? i + 2 : i + 1;
      at_line_start_ = true;
    }
  } else {
    // The end of the contents acts as a line end, so the next read fails. After a comma it still
    // yields one empty text: "5," gives 5, then an empty item, then the failure.
    at_line_start_ = true;
  }
  position_ = i;
  return item;
}

double TextItemReader::NextNumber(std::string_view expected) {
  std::string item;
  return NumberItem(expected, item);
}

// The text is handed back as well, so that NextInteger can quote it in its overflow message.
double TextItemReader::NumberItem(std::string_view expected, std::string& item) {
  item = NextText(BlankLine::kSkipped, expected);
  const std::optional<double> value = ParseDoubleReply(item);
  if (!value) {
    throw RunFailure("Not a number in " + QuotedText(file_name_) + ": \"" + QuotedText(item) + "\"" +
                     Expected(expected));
  }
  return *value;
}

int TextItemReader::NextInteger(std::string_view expected) {
  std::string item;
  const double whole = std::nearbyint(NumberItem(expected, item));
  // The range is tested after rounding: 32767.4 becomes 32767 and passes, while 32767.5 becomes
  // 32768 and is refused.
  if (whole < -32768.0 || whole > 32767.0) {
    throw RunFailure("Overflow in " + QuotedText(file_name_) + ": \"" + QuotedText(item) + "\"" +
                     Expected(expected));
  }
  return static_cast<int>(whole);
}

}  // namespace platform
