// Times two rides against each other: each iteration runs one stretch of the
// base ride, then one of the measured ride, so both see the same machine load.
// Gives the mean cost per frame of each, in microseconds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace bench {

// base.stretch() and measured.stretch() each ride `frames` frames and return
// the wall time they took, in seconds. Returns {base µs, measured µs} per frame.
template <class Base, class Measured>
std::pair<double, double> pairedStretchesUs(benchmark::State& state, Base& base, Measured& measured, int frames) {
  double baseSum = 0, measuredSum = 0;  // s, summed over the iterations
  int64_t n = 0;
  for (auto _ : state) {
    const double b = base.stretch();
    const double m = measured.stretch();
    baseSum += b;
    measuredSum += m;
    state.SetIterationTime(b + m);
    ++n;
  }
  n = std::max<int64_t>(n, 1);
  return {baseSum / (n * frames) * 1e6, measuredSum / (n * frames) * 1e6};
}

}  // namespace bench
