// Start-up timing under Wine: launches programs round-robin, each time from process creation to its first visible
// top-level window; once it is idle with the window up, reads the processor time it has used and its RssAnon;
// closes it like a user and checks that it ended with exit code 0. The order rotates every round, so no program
// always follows the same one.
//
//   startup_timing [--rounds N] [--warmup N] [--windows-only] NAME=PROGRAM.exe...
//
// PROGRAM.exe is a Windows path or an absolute Unix path (drive Z:).
// Prints one line per launch and the report (startup_report.h). Exit code 0 when every launch showed its window
// and ended with 0; with --rounds 1 --warmup 0 --windows-only (no processor time or memory) that is the smoke test
// of the programs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/startup/launched_program.h"
#include "bench/startup/startup_report.h"
#include "bench/startup/unix_process.h"

namespace startup_timing {
namespace {

constexpr DWORD kWindowTimeoutMs = 20000;
constexpr DWORD kIdleTimeoutMs = 5000;
constexpr DWORD kCloseTimeoutMs = 10000;
// After the first paint, before the memory is read; and between launches, once the last one has gone.
constexpr DWORD kSettleMs = 200;
constexpr DWORD kGapMs = 150;

struct Program {
  std::string name;
  std::string path;  // full Windows path
};

struct Launch {
  double milliseconds = 0;
  double processorMilliseconds = 0;
  unsigned long rssAnonKib = 0;
};

// Waits until Linux no longer lists the process: a Windows process has ended before its Unix side has.
void awaitUnixExit(std::optional<unsigned long> unixPid) {
  if (!unixPid) return;
  for (int i = 0; i < 500 && unixProcessExists(*unixPid); ++i) Sleep(10);
}

// Whether to read each launch's processor time and memory from its Unix process. Under qemu's user-mode emulation
// that process is the emulator's, which no longer carries the program's path, so the smoke test goes without.
bool readUnixFigures = true;

std::optional<Launch> launchOnce(const Program& program) {
  LaunchedProgram launched(program.path);
  if (!launched.started()) {
    std::printf("startup: FAILED %s: cannot be started (error %lu)\n", program.name.c_str(), GetLastError());
    return std::nullopt;
  }
  const std::optional<double> milliseconds = launched.millisecondsToVisibleWindow(kWindowTimeoutMs);
  if (!milliseconds) {
    std::printf("startup: FAILED %s: no visible window\n", program.name.c_str());
    return std::nullopt;
  }
  launched.waitUntilIdle(kIdleTimeoutMs);
  if (!readUnixFigures) {
    const std::optional<DWORD> exitCode = launched.closeAndWait(kCloseTimeoutMs);
    if (!exitCode || *exitCode != 0) {
      std::printf("startup: FAILED %s: did not end with exit code 0 after WM_CLOSE\n", program.name.c_str());
      return std::nullopt;
    }
    return Launch{*milliseconds, 0, 0};
  }
  const std::optional<unsigned long> unixPid = findUnixProcess(program.path);
  const std::optional<double> processor = unixPid ? processorMilliseconds(*unixPid) : std::nullopt;
  Sleep(kSettleMs);
  const std::optional<unsigned long> rssAnon = unixPid ? residentAnonymousKib(*unixPid) : std::nullopt;
  const std::optional<DWORD> exitCode = launched.closeAndWait(kCloseTimeoutMs);
  awaitUnixExit(unixPid);
  if (!exitCode || *exitCode != 0) {
    std::printf("startup: FAILED %s: did not end with exit code 0 after WM_CLOSE\n", program.name.c_str());
    return std::nullopt;
  }
  if (!processor || !rssAnon) {
    std::printf("startup: FAILED %s: no Unix process named %s\n", program.name.c_str(), program.path.c_str());
    return std::nullopt;
  }
  return Launch{*milliseconds, *processor, *rssAnon};
}

bool parseArguments(int argc, char** argv, int& rounds, int& warmup, std::vector<Program>& programs) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) {
      warmup = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--windows-only") == 0) {
      readUnixFigures = false;
    } else if (const char* equals = std::strchr(argv[i], '='); equals != nullptr && equals != argv[i]) {
      // A Unix path is the same file on drive Z:.
      const std::string given = equals[1] == '/' ? std::string("Z:") + (equals + 1) : std::string(equals + 1);
      char full[MAX_PATH];
      const DWORD length = GetFullPathNameA(given.c_str(), MAX_PATH, full, nullptr);
      if (length == 0 || length >= MAX_PATH) return false;
      programs.push_back({std::string(argv[i], static_cast<std::size_t>(equals - argv[i])), full});
    } else {
      return false;
    }
  }
  return rounds > 0 && warmup >= 0 && !programs.empty();
}

}  // namespace
}  // namespace startup_timing

int main(int argc, char** argv) {
  using namespace startup_timing;
  int rounds = 20;
  int warmup = 1;
  std::vector<Program> programs;
  if (!parseArguments(argc, argv, rounds, warmup, programs)) {
    std::fprintf(stderr, "usage: startup_timing [--rounds N] [--warmup N] [--windows-only] NAME=PROGRAM.exe...\n");
    return 2;
  }
  std::vector<ProgramSamples> samples;
  for (const Program& program : programs) samples.push_back({program.name, {}, {}, {}});

  std::printf("startup: %d rounds after %d warm-up, programs:", rounds, warmup);
  for (const Program& program : programs) std::printf(" %s", program.name.c_str());
  std::printf("\n");
  for (int round = -warmup; round < rounds; ++round) {
    const std::size_t first = static_cast<std::size_t>(round + warmup) % programs.size();
    for (std::size_t step = 0; step < programs.size(); ++step) {
      const std::size_t index = (first + step) % programs.size();
      const std::optional<Launch> launch = launchOnce(programs[index]);
      if (!launch) return 1;
      std::printf("launch %3d %-12s %8.1f ms %8.1f ms CPU %7lu KiB%s\n", round, programs[index].name.c_str(),
                  launch->milliseconds, launch->processorMilliseconds, launch->rssAnonKib,
                  round < 0 ? " (warm-up)" : "");
      std::fflush(stdout);
      if (round >= 0) {
        samples[index].milliseconds.push_back(launch->milliseconds);
        samples[index].processorMilliseconds.push_back(launch->processorMilliseconds);
        samples[index].rssAnonKib.push_back(launch->rssAnonKib);
      }
      Sleep(kGapMs);
    }
  }
  printReport(samples);
  return 0;
}
