/*
 * Times contenders side by side and renders result tables. MedianSeconds runs every contender once
 * per round through SecondsOf. FormatText draws a Table as aligned plain text and FormatMarkdown
 * as a Markdown table.
 */
#include "bench/BenchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace talvo::bench {

std::vector<double> MedianSeconds(const std::vector<Contender>& contenders, int repetitions) {
  std::vector<std::vector<double>> samples(contenders.size());
  // Round -1 is the warm-up: it is timed but never recorded.
  for (int round = -1; round < repetitions; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      bool done = false;
      const double seconds = SecondsOf([&] { done = contenders[i].run(); });
      // Runs that answer false are dropped, so a contender that always declines gets NaN.
      if (round >= 0 && done) samples[i].push_back(seconds);
    }
  }
  std::vector<double> medians;
  for (auto& s : samples) {
    if (s.empty()) {
      medians.push_back(std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    std::ranges::sort(s);
    // An even count averages the two middle values: 1, 2, 4, 5 gives 3.
    medians.push_back(s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2);
  }
  return medians;
}

std::string Fixed(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string FormatText(const Table& table) {
  std::vector<std::size_t> widths;
  for (const auto& c : table.columns) widths.push_back(c.size());
  for (const auto& row : table.rows)
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  std::ostringstream out;
  out << "== " << table.title << " ==\n";
  auto line = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::string pad(widths[i] - cells[i].size(), ' ');
      // The first column is left-aligned; the others are right-aligned after two spaces.
      out << (i == 0 ? cells[i] + pad : "  " + pad + cells[i]);
    }
    out << '\n';
  };
  line(table.columns);
  for (const auto& row : table.rows) line(row);
  return out.str();
}

std::string FormatMarkdown(const Table& table) {
  std::ostringstream out;
  out << "**" << table.title << "**\n\n|";
  for (const auto& c : table.columns) out << ' ' << c << " |";
  out << "\n|";
  // "---:" right-aligns every column after the label column.
  for (std::size_t i = 0; i < table.columns.size(); ++i) out << (i == 0 ? "---|" : "---:|");
  out << '\n';
  for (const auto& row : table.rows) {
    out << '|';
    for (const auto& cell : row) out << ' ' << cell << " |";
    out << '\n';
  }
  return out.str();
}

}  // namespace talvo::bench
