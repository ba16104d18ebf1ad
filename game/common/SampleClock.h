// When a report takes its samples: at the first frame at or after each step
// of game time. The step starts at `interval` and doubles whenever the samples
// kept reach `limit`; every series then keeps only the first sample of each
// doubled step. A ride of any length so keeps its whole course, ever more
// coarsely, in bounded memory.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace game {

class SampleClock {
 public:
  SampleClock(double interval, size_t limit) : interval_(interval), limit_(limit < 2 ? 2 : limit) {}

  double interval() const { return interval_; }
  size_t limit() const { return limit_; }

  // A sample is due at game time t (s): the first call, or t has reached the next step.
  bool due(double t) const { return !started_ || t + 1e-9 >= next_; }
  // A sample was taken at game time t (s).
  void taken(double t) {
    started_ = true;
    last_ = t;
    next_ = (step(t) + 1) * interval_;
  }
  // Doubles the step; due() then answers on the coarser grid.
  void coarsen() {
    interval_ *= 2;
    if (started_) next_ = (step(last_) + 1) * interval_;
  }
  // Keeps, in place and in order, the first sample (member `t`, s) of each step.
  template <class Sample>
  void thin(std::vector<Sample>& samples) const {
    size_t kept = 0;
    double keptStep = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const double k = step(samples[i].t);
      if (kept > 0 && k == keptStep) continue;
      if (kept != i) samples[kept] = samples[i];
      keptStep = k;
      ++kept;
    }
    samples.resize(kept);
  }

 private:
  // Index of the step holding game time t; the tolerance keeps a frame that
  // lands a rounding error short of a step boundary in the later step.
  double step(double t) const { return std::floor(t / interval_ + 1e-6); }

  double interval_;      // s of game time between samples, > 0
  size_t limit_;         // samples kept before the step doubles, >= 2
  double next_ = 0;      // s of game time of the next step
  double last_ = 0;      // s of game time of the last sample taken
  bool started_ = false;  // a sample has been taken
};

}  // namespace game
