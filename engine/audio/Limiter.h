// A look-ahead peak limiter for the master of a stereo mix. The signal is
// delayed by the look-ahead; the gain for each sample is already low enough
// when its peak comes through, so no sample leaves above the ceiling, and it
// falls smoothly over the look-ahead instead of in one step (no click).
//
// For each input sample the gain that would put it at the ceiling is taken
// (1 below it); the smallest of those over the look-ahead window, eased back
// up with the release, is averaged over the window once more. Every value in
// that average covers the sample about to leave, so the averaged gain is never
// above what that sample needs.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class Limiter {
 public:
  // `rate` Hz; `lookahead` s of delay (and of gain fall); `release` s for the
  // gain to recover by two thirds of the way; `ceilingDb` dBFS, below 0.
  Limiter(int rate, float lookahead = 0.005f, float release = 0.15f, float ceilingDb = -1.0f);

  // Limits `frames` interleaved stereo frames in place (delayed by latency()).
  void process(float* stereo, int frames);
  int latency() const { return delayFrames_; }  // frames of delay
  float ceiling() const { return ceiling_; }   // linear peak limit, 0..1
  float gain() const { return lastGain_; }     // gain applied to the last frame, 0..1
  // Back to silence and full gain (a new scene).
  void reset();

 private:
  float ceiling_;              // linear, the largest magnitude that leaves
  float releaseK_;             // share of the gap to 1 that the gain recovers per frame
  int delayFrames_;            // frames of look-ahead (the delay), >= 1
  int window_;                 // frames a gain must cover: the delay + 1
  std::vector<float> delay_;   // delayFrames_ stereo frames of delayed input, a ring
  std::vector<float> minValue_;  // the window-minimum queue: gains, ascending from head
  std::vector<uint32_t> minAt_;  // ... and the frame numbers they belong to
  int minHead_ = 0, minCount_ = 0;  // ring position and length of the queue
  std::vector<float> held_;    // window_ last eased minimum gains, a ring (for the average)
  double heldSum_ = 0;         // sum of held_
  float eased_ = 1;            // last eased minimum gain, 0..1
  float lastGain_ = 1;         // gain of the last frame out
  uint32_t frame_ = 0;         // frames processed (wraps; only differences matter)
  int delayPos_ = 0;           // ring position in delay_
  int heldPos_ = 0;            // ring position in held_
  int sinceSum_ = 0;           // frames since heldSum_ was recomputed exactly
};

}  // namespace engine
