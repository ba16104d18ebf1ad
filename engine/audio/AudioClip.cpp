#include "engine/audio/AudioClip.h"

namespace engine {

AudioClips& AudioClips::instance() {
  static AudioClips clips;
  return clips;
}

void AudioClips::add(std::shared_ptr<AudioClip> clip) {
  for (auto& c : clips_)
    if (c->name == clip->name) {
      c = std::move(clip);
      return;
    }
  clips_.push_back(std::move(clip));
}

std::shared_ptr<AudioClip> AudioClips::find(const std::string& name) const {
  for (auto& c : clips_)
    if (c->name == name) return c;
  return nullptr;
}

}  // namespace engine
