// How long a benchmark measures. Each bench asks for the time its figure needs
// to be steady; a quick run, with REDLINE_BENCH_QUICK=1 in the environment (as
// scripts/check-targets sets), only shows that the bench still runs, so each
// benchmark then measures for a hundredth of a second.
#pragma once

#include <cstdlib>
#include <cstring>

namespace bench {

inline bool quickRun() {
  const char* v = std::getenv("REDLINE_BENCH_QUICK");
  return v && *v && std::strcmp(v, "0") != 0;
}

// s: the minimum measured time, `seconds` normally and 0.01 in a quick run.
inline double minTime(double seconds) { return quickRun() ? 0.01 : seconds; }

}  // namespace bench
