// A sound in memory: mono float samples at a sample rate.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
  std::string name;              // lookup name ("engine_low", "gear", ...)
  int sampleRate = 44100;        // Hz
  std::vector<float> samples;    // mono, -1..1
  float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }  // s
};

// Clips by name for the whole process; the game synthesises them at start-up.
class AudioClips {
 public:
  static AudioClips& instance();
  void add(std::shared_ptr<AudioClip> clip);
  std::shared_ptr<AudioClip> find(const std::string& name) const;

 private:
  std::vector<std::shared_ptr<AudioClip>> clips_;  // every registered clip
};

}  // namespace engine
