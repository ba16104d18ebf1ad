// Mixes playing audio sources into one mono signal: each source's clip is
// resampled by its pitch (linear interpolation), wraps seamlessly when it
// loops, is scaled by its volume (ramped across a block so volume changes do
// not click) and by the listener volume, and the sum is soft-limited.
// Advances the sources' play positions. The SDL device feeds it; tests call it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioSource;

class Mixer {
 public:
  explicit Mixer(int outputRate = 44100) : outputRate_(outputRate) {}

  int outputRate() const { return outputRate_; }
  // Adds `frames` samples of every playing source in `sources` to `out`
  // (which the caller zeroes), then limits the result to -1..1.
  void mix(const std::vector<AudioSource*>& sources, float* out, int frames);
  // Forgets the volume ramps (a new scene's sources).
  void reset() { gains_.clear(); }

 private:
  struct Ramp {
    float gain;      // 0..1, the gain the source ended its last block with
    uint64_t block;  // the block it last sounded in
  };
  int outputRate_;                                     // Hz of the mixed signal
  uint64_t block_ = 0;                                 // blocks mixed so far
  std::unordered_map<const AudioSource*, Ramp> gains_; // per source that sounded in the last block
};

}  // namespace engine
