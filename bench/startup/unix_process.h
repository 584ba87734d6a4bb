#pragma once
// What Linux reports about a program that runs under Wine. Wine maps the Unix root to drive Z:, so
// /proc/<pid>/status reads as Z:\proc\<pid>\status, and it names each of its processes by the program's Windows
// path, which /proc/<pid>/cmdline then holds as its first string.
#include <optional>
#include <string>

namespace startup_timing {

// The Unix process named `windowsPath` (compared without regard to case), if one runs.
std::optional<unsigned long> findUnixProcess(const std::string& windowsPath);
// RssAnon of /proc/<pid>/status in KiB: the resident anonymous memory, what the process itself made.
std::optional<unsigned long> residentAnonymousKib(unsigned long unixPid);
// The processor time all threads of the process have used so far, in milliseconds (/proc/<pid>/task/*/schedstat,
// nanoseconds on the processor): unlike the wall time, it barely grows when other work shares the machine.
std::optional<double> processorMilliseconds(unsigned long unixPid);
bool unixProcessExists(unsigned long unixPid);

}  // namespace startup_timing
