/*
 * Collects rows of text cells and writes them under a header line, two spaces between columns.
 * Nothing is laid out until Write, which first measures the names and rows, then prints with those
 * widths.
 */
#pragma once

// Plain text tables for the reports of info and compare.

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace linebase {

class Table {
 public:
  struct Column {
    std::string name;
    bool right = false;  // numbers are aligned on the right
  };
  explicit Table(std::vector<Column> columns) : columns_(std::move(columns)) {}

  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

  void Write(std::ostream& out, std::string_view indent) const {
    std::vector<std::size_t> widths;
    for (const Column& column : columns_) widths.push_back(column.name.size());
    for (const auto& row : rows_) {
      // Cells beyond the columns are neither measured nor printed.
      for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
        widths[i] = std::max(widths[i], row[i].size());
    }
    const auto line = [&](const std::vector<std::string>& cells) {
      std::string text(indent);
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::string cell = i < cells.size() ? cells[i] : "";
        // The width is at least the cell's size, so the unsigned difference cannot wrap; a missing
        // cell is all padding.
        const std::string padding(widths[i] - cell.size(), ' ');
        if (i > 0) text += "  ";
        // In width 4, "12" on the right becomes "  12"; a left-aligned last column gets no
        // trailing spaces.
        text += columns_[i].right ? padding + cell : cell + (i + 1 < columns_.size() ? padding : "");
      }
      out << text << '\n';
    };
    std::vector<std::string> names;
    for (const Column& column : columns_) names.push_back(column.name);
    line(names);
    for (const auto& row : rows_) line(row);
  }

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace linebase
