#pragma once
// The figures of a timing run: per program the median and the minimum of its start-up times, of its processor time
// and of its RssAnon, and each program against every one named before it, as ratios of times and differences of
// memory.
#include <string>
#include <vector>

namespace startup_timing {

struct ProgramSamples {
  std::string name;
  std::vector<double> milliseconds;           // process creation to the first visible top-level window
  std::vector<double> processorMilliseconds;  // used by the process until it was idle with the window up
  std::vector<unsigned long> rssAnonKib;      // with the window up and the program idle
};

double median(std::vector<double> values);
double minimum(const std::vector<double>& values);

void printReport(const std::vector<ProgramSamples>& programs);

}  // namespace startup_timing
