/*
 * Stores clips by name and delays the work of synthesised ones until samples() or length() is
 * called.
 */
#include "engine/audio/AudioClip.h"

namespace engine {

// A rate of zero or less becomes 44100, which keeps length() from dividing by zero.
AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate > 0 ? sampleRate : 44100), samples_(std::move(samples)) {}

AudioClip::AudioClip(std::string name, int sampleRate, Synth synth)
    : name_(std::move(name)), sampleRate_(sampleRate > 0 ? sampleRate : 44100), synth_(std::move(synth)) {}

const std::vector<float>& AudioClip::samples() const {
  if (synth_) {
    // The function is taken out before it runs, so a nested call to samples() returns the still
    // empty vector instead of recursing.
    Synth synth = std::move(synth_);
    synth_ = nullptr;
    samples_ = synth();
  }
  return samples_;
}

float AudioClip::length() const { return static_cast<float>(samples().size()) / sampleRate_; }

AudioClips& AudioClips::instance() {
  static AudioClips clips;
  return clips;
}

void AudioClips::add(std::shared_ptr<AudioClip> clip) {
  if (!clip) return;
  const std::string name = clip->name();
  clips_[name] = std::move(clip);
}

std::shared_ptr<AudioClip> AudioClips::find(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

}  // namespace engine
