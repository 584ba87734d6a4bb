#include "bench/startup/startup_report.h"

#include <algorithm>
#include <cstdio>

namespace startup_timing {
namespace {

std::vector<double> asDoubles(const std::vector<unsigned long>& values) { return {values.begin(), values.end()}; }

}  // namespace

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void printReport(const std::vector<ProgramSamples>& programs) {
  std::printf("startup: report\n");
  std::printf("%-12s %7s %10s %10s %14s %11s %11s\n", "program", "rounds", "median ms", "min ms", "RssAnon KiB",
              "RssAnon min", "RssAnon max");
  for (const ProgramSamples& program : programs) {
    const std::vector<double> memory = asDoubles(program.rssAnonKib);
    std::printf("%-12s %7zu %10.1f %10.1f %14.0f %11.0f %11.0f\n", program.name.c_str(), program.milliseconds.size(),
                median(program.milliseconds), minimum(program.milliseconds), median(memory), minimum(memory),
                memory.empty() ? 0.0 : *std::max_element(memory.begin(), memory.end()));
  }
  std::printf("\n%-26s %12s %12s %16s\n", "ratio", "of medians", "of minimums", "RssAnon (median)");
  for (std::size_t index = 1; index < programs.size(); ++index) {
    const ProgramSamples& program = programs[index];
    for (std::size_t earlier = 0; earlier < index; ++earlier) {
      const ProgramSamples& reference = programs[earlier];
      const double referenceMedian = median(reference.milliseconds);
      const double referenceMinimum = minimum(reference.milliseconds);
      if (referenceMedian <= 0 || referenceMinimum <= 0) continue;
      const std::string pair = program.name + " / " + reference.name;
      std::printf("%-26s %12.3f %12.3f %+12.0f KiB\n", pair.c_str(), median(program.milliseconds) / referenceMedian,
                  minimum(program.milliseconds) / referenceMinimum,
                  median(asDoubles(program.rssAnonKib)) - median(asDoubles(reference.rssAnonKib)));
    }
  }
}

}  // namespace startup_timing
