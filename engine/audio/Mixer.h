// Mixes playing audio sources into one stereo signal. Each source's clip is
// resampled by its pitch (and its doppler factor) with linear interpolation,
// wraps seamlessly when it loops, may crossfade into a second take of the same
// loop, and is scaled by its volume and placement and panned; volume, pan and
// crossfade changes are ramped across a block so they do not click. Sources
// sum on their bus; the engine bus is ducked while the UI bus sounds; the
// buses, scaled by their volumes and by the listener volume, meet at the
// master, whose look-ahead limiter keeps every sample at or below its ceiling.
// Advances the sources' play positions. The scene's audio output feeds it; tests call it.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBus.h"
#include "engine/audio/Limiter.h"

namespace engine {

class AudioSource;

// How the buses meet at the master.
struct MixerSettings {
  // The balance of the buses (Engine, World, Ui, Music), times their volumes:
  // the engines lead, the world's sounds under them, music under both.
  std::array<float, kAudioBusCount> balance = {0.75f, 0.6f, 0.8f, 0.5f};
  float ceilingDb = -1;        // dBFS, the master's peak limit
  float lookahead = 0.005f;    // s, the limiter's look-ahead (and the mix's latency)
  float release = 0.15f;       // s, the limiter's recovery
  float duckDb = -6;           // dB, the engine bus under a sounding UI bus
  float duckLevel = 0.05f;     // UI bus peak (0..1) at which the duck is full
  float duckAttack = 0.02f;    // s, the duck coming in
  float duckRelease = 0.35f;   // s, ... and letting go
};

class Mixer {
 public:
  explicit Mixer(int outputRate = 44100, const MixerSettings& settings = {});

  int outputRate() const { return outputRate_; }
  // Writes `frames` interleaved stereo frames (left, right) of every playing
  // source in `sources` to `stereo` (overwritten). While `paused`, the engine
  // and world buses fade out within the block and then hold: their sources
  // neither sound nor advance until the game goes on.
  void mix(const std::vector<AudioSource*>& sources, float* stereo, int frames, bool paused = false);
  // Forgets the ramps, the echo and the limiter's memory (a new scene's sources).
  void reset();
  // An echo of the engine and world buses off nearby walls: `delay` s late,
  // at `gain` (0 = none), each repeat again at a third of that.
  void setEcho(float delay, float gain);
  int latency() const { return limiter_.latency(); }  // frames of delay through the limiter
  float ceiling() const { return limiter_.ceiling(); }  // linear peak limit of the master
  float duckGain() const { return duck_; }
  // A bus's gain at the master before the duck and the listener: its balance times its volume.
  float busGain(AudioBus b) const;  // gain the engine bus had at the end of the last block, 0..1

 private:
  struct Ramp {
    float left, right;  // 0..1, the channel gains the source ended its last block with
    float alt;          // 0..1, the second take's share it ended with
    uint64_t block;     // the block it was last mixed (or held) in
  };
  void mixSource(AudioSource& s, bool paused, int frames);

  MixerSettings settings_;                             // the mix's fixed settings
  int outputRate_;                                     // Hz of the mixed signal
  uint64_t block_ = 0;                                 // blocks mixed so far
  std::unordered_map<const AudioSource*, Ramp> ramps_; // per source that was mixed in the last block
  std::array<std::vector<float>, kAudioBusCount> buses_;  // per bus, `frames` stereo frames of this block
  std::array<float, kAudioBusCount> busGain_{};        // per bus, the master gain it ended the last block with
  bool busGainSet_ = false;                            // busGain_ holds a block's end (else start without ramps)
  float duckEnvelope_ = 0;                             // the UI bus's followed peak, 0..
  float duck_ = 1;                                     // engine bus gain from the duck at the end of the last block
  std::vector<float> echo_;                            // stereo ring of the echo's delay line; empty = no echo
  size_t echoAt_ = 0;                                  // its write position, in frames
  float echoGain_ = 0;                                 // 0..1, level of the first repeat
  Limiter limiter_;                                    // the master's peak limiter
};

}  // namespace engine
