#pragma once
// Side-by-side timing (median of repetitions, contenders interleaved so that
// machine load falls on all of them alike) and the tables the run prints and
// writes as Markdown for docs/performance.md.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace talvo::bench {

struct Contender {
  std::string name;
  // Runs the work once; answers false when the contender cannot do it.
  std::function<bool()> run;
};

// Seconds of each contender's median run, contenders interleaved in every
// repetition after one warm-up round; a contender that declined is NaN.
std::vector<double> MedianSeconds(const std::vector<Contender>& contenders, int repetitions);

template <typename Work>
double SecondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Table {
  std::string title;
  std::vector<std::string> columns;  // the first names the row label
  std::vector<std::vector<std::string>> rows;
};

std::string Fixed(double value, int decimals);
std::string FormatText(const Table& table);
std::string FormatMarkdown(const Table& table);

}  // namespace talvo::bench
