#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Items of a text input file, read strictly in order. Items are separated by
// commas or line ends; blanks around an item are ignored; an item may be
// quoted ("E"), and the quotes are not part of it. A line that holds nothing
// but blanks is no item where a number is read; where a text is read it may
// be the empty item. Reading beyond the last item stops the run with "Input
// past end of file: NAME (ITEM)", ITEM telling what was expected.
class TextItemReader {
 public:
  TextItemReader(std::string file_name, std::string contents);

  const std::string& FileName() const { return file_name_; }

  // What a line of nothing but blanks is when it comes where an item begins.
  enum class BlankLine { kSkipped, kEmptyItem };

  // In each read, expected names the item for the messages of a file that
  // ends before it or holds no number in its place ("minutes of the central
  // meridian"); empty, the messages name none.

  // The next item as text.
  std::string NextText(BlankLine blank_line = BlankLine::kSkipped, std::string_view expected = {});
  // The next item as a decimal number (double). An item that is not a number
  // stops the run with a line naming the file, the item and what was
  // expected.
  double NextNumber(std::string_view expected = {});
  // The next item as a 16-bit integer: a decimal number rounded to the
  // nearest whole number (ties to even). Not a number, or beyond the range of
  // a 16-bit integer, stops the run as NextNumber does.
  int NextInteger(std::string_view expected = {});

 private:
  // NextNumber, the item's text left in item.
  double NumberItem(std::string_view expected, std::string& item);

  std::string file_name_;
  std::string contents_;
  std::size_t position_ = 0;
  bool at_line_start_ = true;
};

}  // namespace platform
