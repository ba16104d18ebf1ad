#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(int rate, float lookahead, float release, float ceilingDb)
    : ceiling_(std::pow(10.0f, std::min(ceilingDb, 0.0f) / 20)),
      releaseK_(1 - std::exp(-1.0f / (std::max(release, 1e-3f) * rate))),
      delayFrames_(std::max(1, static_cast<int>(std::lround(lookahead * rate)))),
      window_(delayFrames_ + 1) {
  delay_.assign(static_cast<size_t>(delayFrames_) * 2, 0.0f);
  minValue_.assign(window_, 1.0f);
  minAt_.assign(window_, 0u);
  held_.assign(window_, 1.0f);
  reset();
}

void Limiter::reset() {
  std::fill(delay_.begin(), delay_.end(), 0.0f);
  std::fill(held_.begin(), held_.end(), 1.0f);
  heldSum_ = window_;
  minHead_ = minCount_ = 0;
  eased_ = lastGain_ = 1;
  frame_ = delayPos_ = heldPos_ = sinceSum_ = 0;
}

void Limiter::process(float* stereo, int frames) {
  const int w = window_;
  for (int i = 0; i < frames; ++i) {
    float* f = stereo + 2 * i;
    const float peak = std::max(std::fabs(f[0]), std::fabs(f[1]));
    const float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;
    // The queue keeps, in ascending order, the gains that can still be the
    // minimum of the last `w` frames: first the ones that left the window go...
    while (minCount_ > 0 && frame_ - minAt_[minHead_] >= static_cast<uint32_t>(w)) {
      minHead_ = (minHead_ + 1) % w;
      --minCount_;
    }
    // ... then the ones the new gain undercuts.
    while (minCount_ > 0 && minValue_[(minHead_ + minCount_ - 1) % w] >= need) --minCount_;
    const int tail = (minHead_ + minCount_) % w;
    minValue_[tail] = need;
    minAt_[tail] = frame_;
    ++minCount_;
    const float windowMin = minValue_[minHead_];
    // Falls at once to the window's minimum, recovers with the release.
    eased_ = std::min(windowMin, eased_ + (1 - eased_) * releaseK_);
    heldSum_ += eased_ - held_[heldPos_];
    held_[heldPos_] = eased_;
    heldPos_ = (heldPos_ + 1) % w;
    if (++sinceSum_ == 4096) {  // float error of the running sum never builds up
      sinceSum_ = 0;
      heldSum_ = 0;
      for (float h : held_) heldSum_ += h;
    }
    // The frame from `delayFrames_` ago leaves with the averaged gain; the newest takes its place.
    float* d = &delay_[static_cast<size_t>(delayPos_) * 2];
    const float outL = d[0], outR = d[1];
    d[0] = f[0];
    d[1] = f[1];
    float g = static_cast<float>(heldSum_ / w);
    // The average cannot exceed the smallest gain it covers; rounding in the sum may.
    const float outPeak = std::max(std::fabs(outL), std::fabs(outR));
    if (outPeak * g > ceiling_) g = ceiling_ / outPeak;
    f[0] = outL * g;
    f[1] = outR * g;
    lastGain_ = g;
    delayPos_ = (delayPos_ + 1) % delayFrames_;
    ++frame_;
  }
}

}  // namespace engine
