// A sound in memory: mono float samples at a sample rate. A clip is made from
// its samples, or from a function that computes them; then nothing is computed
// until the samples are first asked for (the mixer plays the clip, a test
// inspects it), and they are kept from then on. A run with no audio device
// never asks, so it never pays for the game's synthesised sounds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioClip {
 public:
  using Synth = std::function<std::vector<float>()>;  // computes the samples, mono -1..1

  AudioClip(std::string name, int sampleRate, std::vector<float> samples);
  AudioClip(std::string name, int sampleRate, Synth synth);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  // The samples, computed on the first call (main thread only) and kept.
  const std::vector<float>& samples() const;
  // True once the samples are in memory.
  bool ready() const { return !synth_; }
  float length() const;  // s; computes the samples when they are not in memory yet

 private:
  std::string name_;                    // lookup name ("engine_low", "gear_change", ...)
  int sampleRate_;                      // Hz, > 0
  mutable std::vector<float> samples_;  // mono, -1..1; empty until computed
  mutable Synth synth_;                 // computes samples_; empty once they are in memory
};

// Clips by name for the whole process; the game registers its sounds at start-up.
class AudioClips {
 public:
  static AudioClips& instance();
  // Adds a clip, replacing one of the same name.
  void add(std::shared_ptr<AudioClip> clip);
  // The clip of that name, or null.
  std::shared_ptr<AudioClip> find(const std::string& name) const;
  bool contains(const std::string& name) const { return clips_.count(name) > 0; }

 private:
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;  // every registered clip by name
};

}  // namespace engine
