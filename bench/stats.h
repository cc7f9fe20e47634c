#pragma once
// Small helpers every benchmark shares: order statistics over samples, and the rows of the
// figures table that scripts/bench.sh gathers (lines starting with "row", fields split by tabs).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace stormcrest::bench {

// The q-quantile (0..1) by the nearest-rank method: a value that was really measured.
inline double Quantile(std::vector<double> samples, double q) {
  if (samples.empty())
    return std::nan("");
  std::sort(samples.begin(), samples.end());
  const double rank = std::ceil(q * static_cast<double>(samples.size()));
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return samples[std::min(index, samples.size() - 1)];
}

inline double Median(std::vector<double> samples) {
  return Quantile(std::move(samples), 0.5);
}

inline std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// One row of the figures table: what was measured, its goal, the figure, and the ratio against
// a peer where there is one ("" when not).
inline void PrintRow(std::string_view figure, std::string_view goal, std::string_view measured,
                     std::string_view ratio = "") {
  std::printf("row\t%.*s\t%.*s\t%.*s\t%.*s\n", static_cast<int>(figure.size()), figure.data(),
              static_cast<int>(goal.size()), goal.data(), static_cast<int>(measured.size()),
              measured.data(), static_cast<int>(ratio.size()), ratio.data());
  std::fflush(stdout);
}

}  // namespace stormcrest::bench
