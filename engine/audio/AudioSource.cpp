#include "engine/audio/AudioSource.h"

#include "engine/core/Reflect.h"

namespace engine {

namespace {
float g_listenerVolume = 1;
}

void AudioSource::reflect(Reflector& r) {
  r.field("clip", clipName);
  r.field("volume", volume, Limits::fraction());
  r.field("pitch", pitch, Limits::positive(100));
  r.field("loop", loop);
  r.field("mute", mute);
  r.field("playOnAwake", playOnAwake);
}

void AudioSource::onCreated() {
  if (!clip && !clipName.empty()) clip = AudioClips::instance().find(clipName);
  if (playOnAwake) play();
}

void AudioSource::onDisabled() { stop(); }

void AudioSource::play() {
  playing_ = true;
  position_ = 0;
  playCount_++;
}

void AudioSource::stop() {
  playing_ = false;
  position_ = 0;
}

float AudioSource::listenerVolume() { return g_listenerVolume; }
void AudioSource::setListenerVolume(float v) { g_listenerVolume = v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace engine
