#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Items of a text input file, read strictly in order. Items are separated by
// commas or line ends; blanks around an item are ignored; an item may be
// quoted ("E"), and the quotes are not part of it. A line that holds nothing
// but blanks is no item. Reading beyond the last item stops the run with
// "Input past end of file".
class TextItemReader {
 public:
  TextItemReader(std::string file_name, std::string contents);

  const std::string& FileName() const { return file_name_; }

  // The next item as text.
  std::string NextText();
  // The next item as a decimal number (double). An item that is not a number
  // stops the run with a line naming the file and the item.
  double NextNumber();
  // The next item as a 16-bit integer: a decimal number rounded to the
  // nearest whole number (ties to even). Not a number, or beyond the range of
  // a 16-bit integer, stops the run as NextNumber does.
  int NextInteger();

 private:
  std::string file_name_;
  std::string contents_;
  std::size_t position_ = 0;
  bool at_line_start_ = true;
};

}  // namespace platform
