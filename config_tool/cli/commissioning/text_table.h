// Plain-text tables for the commissioning commands' output: columns padded
// to their widest cell, a CJK character counted as two columns so that
// Chinese names line up on a terminal; the last column is not padded.
#pragma once

#include <string>
#include <vector>

namespace quillon::cli::commissioning {

// Columns a UTF-8 text takes on a terminal (every table of quillon-cli).
std::size_t displayWidth(const std::string& text);

class TextTable {
  public:
    explicit TextTable(std::vector<std::string> header) : rows_{std::move(header)} {}
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    std::string text() const;

  private:
    std::vector<std::vector<std::string>> rows_;
};

} // namespace quillon::cli::commissioning
