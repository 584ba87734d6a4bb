/*
 * Reduces the collected samples to the figures that printReport prints; median and minimum are
 * also used by the timing tools, while maximum and the memory conversion stay local. Every helper
 * gives 0 for an empty list, and a ratio against a zero base prints as 0.
 */
#include "bench/startup/startup_report.h"

#include <algorithm>
#include <cstdio>

namespace startup_timing {
namespace {

std::vector<double> asDoubles(const std::vector<unsigned long>& values) { return {values.begin(), values.end()}; }

double maximum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

// The values are taken by copy, so sorting leaves the caller's samples in launch order.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An odd count takes the middle value; an even count averages the two around it, so {4, 1, 3, 2}
  // sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void printReport(const std::vector<ProgramSamples>& programs) {
  std::printf("startup: report\n");
  std::printf("%-10s %6s | %9s %9s | %9s %9s | %11s %11s %11s\n", "program", "rounds", "median ms", "min ms", "CPU med",
              "CPU min", "RssAnon KiB", "RssAnon min", "RssAnon max");
  for (const ProgramSamples& program : programs) {
    const std::vector<double> memory = asDoubles(program.rssAnonKib);
    std::printf("%-10s %6zu | %9.1f %9.1f | %9.1f %9.1f | %11.0f %11.0f %11.0f\n", program.name.c_str(),
                program.milliseconds.size(), median(program.milliseconds), minimum(program.milliseconds),
                median(program.processorMilliseconds), minimum(program.processorMilliseconds), median(memory),
                minimum(memory), maximum(memory));
  }
  std::printf("\n%-20s %11s %11s %11s %11s %16s\n", "ratio", "of medians", "of minimums", "CPU medians", "CPU minimums",
              "RssAnon (median)");
  // Starting at 1 pairs each program with every earlier one: with three programs A, B and C, the
  // lines are B / A, C / A and C / B.
  for (std::size_t index = 1; index < programs.size(); ++index) {
    const ProgramSamples& program = programs[index];
    for (std::size_t earlier = 0; earlier < index; ++earlier) {
      const ProgramSamples& reference = programs[earlier];
      // With --windows-only every processor time is 0, so the CPU ratios print 0 instead of
      // dividing by zero.
      const auto ratio = [](double value, double base) { return base > 0 ? value / base : 0; };
      const std::string pair = program.name + " / " + reference.name;
      std::printf("%-20s %11.3f %11.3f %11.3f %11.3f %+12.0f KiB\n", pair.c_str(),
                  ratio(median(program.milliseconds), median(reference.milliseconds)),
                  ratio(minimum(program.milliseconds), minimum(reference.milliseconds)),
                  ratio(median(program.processorMilliseconds), median(reference.processorMilliseconds)),
                  ratio(minimum(program.processorMilliseconds), minimum(reference.processorMilliseconds)),
                  median(asDoubles(program.rssAnonKib)) - median(asDoubles(reference.rssAnonKib)));
    }
  }
}

}  // namespace startup_timing
