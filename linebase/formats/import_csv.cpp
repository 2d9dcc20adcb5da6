// CSV into a base, streamed row by row: the layout of linebase export (one
// row a point; a line without points is one row with empty point and
// coordinates), columns found by their names, base fields in '#' lines before
// the header row. The fields are separated by commas, semicolons or tabs, as
// the header row shows. Rows end at LF, CR LF or CR; a quoted field may hold
// line ends (RFC 4180).

#include <sstream>

#include "linebase/formats/import.h"
#include "platform/number_text.h"

namespace linebase {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The separators a CSV file may use, in the order that wins a tie.
constexpr char kSeparators[] = {',', ';', '\t'};

std::string_view SeparatorName(char separator) {
  if (separator == ';') return "semicolons";
  if (separator == '\t') return "tabs";
  return "commas";
}

// Fields split at the separator; a field in double quotes may hold it, and
// "" stands for one quote inside it.
std::vector<std::string> SplitFields(std::string_view row, char separator) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  bool was_quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && Trim(field).empty()) {
      field.clear();
      quoted = was_quoted = true;
    } else if (c == separator) {
      fields.push_back(was_quoted ? field : std::string(Trim(field)));
      field.clear();
      was_quoted = false;
    } else {
      field += c;
    }
  }
  fields.push_back(was_quoted ? field : std::string(Trim(field)));
  return fields;
}

// The separator of a file, told by its header row: the one of kSeparators
// that splits it into the most fields.
char SeparatorOf(std::string_view header) {
  char best = kSeparators[0];
  std::size_t most = 0;
  for (const char separator : kSeparators) {
    const std::size_t fields = SplitFields(header, separator).size();
    if (fields > most) {
      most = fields;
      best = separator;
    }
  }
  return best;
}

struct Columns {
  int line = -1;
  int point = -1;
  int code = -1;
  int x = -1;
  int y = -1;
  int aux1 = -1;
  int aux2 = -1;
};

bool IsSeparator(char c) { return c == ',' || c == ';' || c == '\t'; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

template <typename T>
class CsvReader {
 public:
  CsvReader(const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder)
      : name_(name), options_(options), builder_(builder) {}

  void Read(std::istream& in) {
    std::string row;
    while (NextRow(*in.rdbuf(), row)) {
      if (row_number_ == 1 && row.rfind(kByteOrderMark, 0) == 0) row.erase(0, kByteOrderMark.size());
      if (Trim(row).empty()) continue;
      if (row[0] == '#') {
        // Only before the header row: a data row that starts with '#' would
        // otherwise be lost without a word.
        if (header_seen_) {
          throw Failure(Where() +
                        ": a row that starts with '#' after the header row (the lines of base fields, "
                        "'# ...', come before it)");
        }
        Comment(row);
      } else if (!header_seen_) {
        Header(row);
      } else {
        Data(row);
      }
    }
    if (!header_seen_) throw Failure(name_ + " has no header row (line,code,point,x,y,...)");
    FlushLine();
  }

 private:
  // "row N": N is the line of the file the row starts on.
  std::string Where() const { return name_ + " row " + std::to_string(row_number_); }

  // The next row of the file into row, without its line end: up to a line
  // end outside quotes. A quote opens a quoted field at the start of a field
  // (after blanks), as SplitFields reads it; before the header row tells the
  // separator, any of the three starts a field. A '#' line is read to its
  // end. False at the end of the file; a quoted field still open there is
  // refused.
  bool NextRow(std::streambuf& in, std::string& row) {
    row.clear();
    row_number_ = next_line_;
    int c = in.sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    bool comment = false;
    bool quoted = false;
    bool field_start = true;
    for (; c != std::char_traits<char>::eof(); c = in.sbumpc()) {
      const char ch = static_cast<char>(c);
      if (ch == '\n' || ch == '\r') {
        ++next_line_;
        const bool pair = ch == '\r' && in.sgetc() == '\n';
        if (pair) in.sbumpc();
        if (!quoted) return true;
        row += ch;
        if (pair) row += '\n';
        continue;
      }
      if (row.empty() || (next_line_ == 1 && row == kByteOrderMark)) comment = ch == '#';
      row += ch;
      if (comment) continue;
      if (quoted) {
        if (ch == '"') {
          if (in.sgetc() == '"') {
            row += static_cast<char>(in.sbumpc());
          } else {
            quoted = false;
          }
        }
      } else if (header_seen_ ? ch == separator_ : IsSeparator(ch)) {
        field_start = true;
      } else if (ch == '"' && field_start) {
        quoted = true;
        field_start = false;
      } else if (ch != ' ' && ch != '\t') {
        field_start = false;
      }
    }
    if (quoted)
      throw Failure(Where() + ": a quoted field of this row is not closed before the end of the file");
    ++next_line_;
    return true;
  }

  // The column among names that is one of wanted; -1 for none. Two such
  // columns are refused: which one the import would read is no choice of the
  // file's.
  int FindOnce(const std::vector<std::string>& names, std::initializer_list<std::string_view> wanted,
               std::string_view what) const {
    int found = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
      for (const std::string_view name : wanted) {
        if (names[i] != name) continue;
        if (found >= 0) {
          throw Failure(Where() + ": columns " + std::to_string(found + 1) + " (\"" +
                        names[static_cast<std::size_t>(found)] + "\") and " + std::to_string(i + 1) + " (\"" +
                        names[i] + "\") both give " + std::string(what) + "; keep one");
        }
        found = static_cast<int>(i);
      }
    }
    return found;
  }

  void Comment(const std::string& row) {
    std::istringstream words(row.substr(1));
    std::string word;
    words >> word;
    if (word == "linebase") {
      std::string variant;
      words >> variant;
      if ((variant == "map" || variant == "drawing") && variant != VariantName(options_.variant)) {
        throw Failure(name_ + " was exported from a " + variant + " base: import it with --" + variant);
      }
    } else if (word == "header_block") {
      std::string hex;
      words >> hex;
      auto& block = builder_.Headers().PointHeaderBlock;
      const std::optional<std::vector<std::uint8_t>> bytes = ParseHex(hex);
      if (!bytes || bytes->size() != block.size()) {
        throw Failure(Where() + ": header_block must be " + std::to_string(2 * block.size()) + " hex digits");
      }
      std::copy(bytes->begin(), bytes->end(), block.begin());
      builder_.NoteGiven({true, false});
    } else if (word == "control_point") {
      std::string index, x, y;
      words >> index >> x >> y;
      const std::optional<T> px = platform::ParseNumberText<T>(x);
      const std::optional<T> py = platform::ParseNumberText<T>(y);
      if (index.size() != 1 || index[0] < '1' || index[0] > '4' || !px || !py) {
        throw Failure(Where() + ": a control point is \"# control_point N X Y\" with N from 1 to 4");
      }
      builder_.Headers().ControlPoints[static_cast<std::size_t>(index[0] - '1')] =
          core::XYToStored<T>(*px, *py);
      builder_.NoteGiven({false, true});
    }
  }

  void Header(const std::string& row) {
    header_seen_ = true;
    separator_ = SeparatorOf(row);
    std::vector<std::string> names;
    for (const std::string& field : SplitFields(row, separator_)) names.push_back(Lower(field));
    columns_.line = FindOnce(names, {"line"}, "the line");
    columns_.point = FindOnce(names, {"point"}, "the point number");
    const std::string code_field = Lower(options_.code_field);
    columns_.code = FindOnce(names, {code_field}, "the code");
    columns_.x = FindOnce(names, {"x", "longitude", "lon", "lng", "long"}, "x (longitude)");
    columns_.y = FindOnce(names, {"y", "latitude", "lat"}, "y (latitude)");
    columns_.aux1 = FindOnce(names, {"aux1"}, "aux1");
    columns_.aux2 = FindOnce(names, {"aux2"}, "aux2");
    const std::string among = " among its " + std::to_string(names.size()) +
                              (names.size() == 1 ? " field" : " fields") + " separated by " +
                              std::string(SeparatorName(separator_));
    if (columns_.x < 0 || columns_.y < 0) {
      throw Failure(Where() + ": no coordinate columns (x and y, or longitude and latitude)" + among);
    }
    if (columns_.code < 0 && !options_.code) {
      throw Failure(Where() + ": no \"" + options_.code_field + "\" column" + among +
                    " (name it with --code-field, or give --code N)");
    }
  }

  // How a number that does not read is told; a decimal comma in a file
  // separated otherwise is named.
  std::string NotANumber(const std::string& text, bool too_large, std::string_view too_large_text) const {
    if (too_large) return "is " + std::string(too_large_text);
    std::string told = "is not a number";
    if (separator_ != ',' && text.find(',') != std::string::npos) {
      told += " (the fields are separated by " + std::string(SeparatorName(separator_)) +
              ": write numbers with a decimal point)";
    }
    return told;
  }

  // The line being read, in messages.
  std::string LineName() const { return columns_.line < 0 ? "the line" : "line " + line_key_; }

  static std::string Field(const std::vector<std::string>& fields, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < fields.size()
               ? fields[static_cast<std::size_t>(column)]
               : std::string();
  }

  float Single(const std::vector<std::string>& fields, int column, std::string_view what, float fallback) {
    const std::string text = Field(fields, column);
    if (text.empty()) return fallback;
    bool too_large = false;
    const std::optional<float> value = platform::ParseNumberText<float>(text, &too_large);
    if (!value) {
      throw Failure(Where() + ": " + std::string(what) + " \"" + text + "\" " +
                    NotANumber(text, too_large, "too large for an MBF single"));
    }
    return *value;
  }

  T Coordinate(const std::string& text) {
    bool too_large = false;
    const std::optional<T> value = platform::ParseNumberText<T>(text, &too_large);
    if (!value) {
      throw Failure(Where() + ": coordinate \"" + text + "\" " +
                    NotANumber(text, too_large, "too large for a line data base"));
    }
    return *value;
  }

  // Without a line column, every row is a point of one line.
  void Data(const std::string& row) {
    const std::vector<std::string> fields = SplitFields(row, separator_);
    const std::string line = Field(fields, columns_.line);
    if (columns_.line >= 0 && line.empty()) throw Failure(Where() + ": the line column is empty");
    if (!in_line_ || line != line_key_) {
      FlushLine();
      in_line_ = true;
      line_key_ = line;
      line_row_ = row_number_;
      no_points_ = false;
      const std::optional<float> fallback = options_.code;
      if (Field(fields, columns_.code).empty() && !fallback) {
        throw Failure(Where() + ": " + LineName() + " has no code (give --code N for lines without one)");
      }
      code_ = Single(fields, columns_.code, "code", fallback.value_or(0.0f));
      aux1_ = Single(fields, columns_.aux1, "aux1", 0.0f);
      aux2_ = Single(fields, columns_.aux2, "aux2", 0.0f);
    }
    const std::string x = Field(fields, columns_.x);
    const std::string y = Field(fields, columns_.y);
    const std::string point = Field(fields, columns_.point);
    if (x.empty() && y.empty() && point.empty()) {
      // The row of a line without points.
      if (!first_.empty() || no_points_)
        throw Failure(Where() + ": " + LineName() + " has a row without a point");
      no_points_ = true;
      return;
    }
    if (no_points_) throw Failure(Where() + ": " + LineName() + " was given as a line without points");
    if (x.empty() || y.empty()) throw Failure(Where() + ": a point needs both coordinates");
    if (columns_.point >= 0) {
      const std::size_t expected = first_.size() + 1;
      if (point != std::to_string(expected)) {
        throw Failure(Where() + ": point \"" + point + "\" of " + LineName() + " where point " +
                      std::to_string(expected) +
                      " was due (the rows of a line come together, in point order)");
      }
    }
    // y first: a row whose two coordinates are both faulty is told by y.
    const T y_value = Coordinate(y);
    const core::CoordinatePair<T> stored = core::XYToStored<T>(Coordinate(x), y_value);
    first_.push_back(stored.first);
    second_.push_back(stored.second);
  }

  void FlushLine() {
    if (!in_line_) return;
    const std::string from_row = "from row " + std::to_string(line_row_);
    builder_.AddLine(first_, second_, code_, aux1_, aux2_,
                     columns_.line < 0 ? name_ + " (one line: no \"line\" column; " + from_row + ")"
                                       : name_ + " line " + line_key_ + " (" + from_row + ")");
    first_.clear();
    second_.clear();
    in_line_ = false;
  }

  const std::string& name_;
  const ImportOptions& options_;
  BaseBuilder<T>& builder_;
  Columns columns_;
  char separator_ = ',';
  bool header_seen_ = false;
  std::int64_t row_number_ = 0;  // the line the row being read starts on
  std::int64_t next_line_ = 1;   // of the file, where the next row starts
  bool in_line_ = false;
  bool no_points_ = false;
  std::string line_key_;
  std::int64_t line_row_ = 0;
  float code_ = 0, aux1_ = 0, aux2_ = 0;
  std::vector<T> first_, second_;
};

}  // namespace

template <typename T>
void ReadCsv(std::istream& in, const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder,
             ImportReport&) {
  CsvReader<T> reader(name, options, builder);
  reader.Read(in);
}

template void ReadCsv<float>(std::istream&, const std::string&, const ImportOptions&, BaseBuilder<float>&,
                             ImportReport&);
template void ReadCsv<double>(std::istream&, const std::string&, const ImportOptions&, BaseBuilder<double>&,
                              ImportReport&);

}  // namespace linebase
