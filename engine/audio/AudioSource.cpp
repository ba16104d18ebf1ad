#include "engine/audio/AudioSource.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/Reflect.h"

namespace engine {

namespace {
float g_listenerVolume = 1;
}

void AudioSource::reflect(Reflector& r) {
  const std::string before = clipName;
  r.field("clip", clipName);
  r.field("volume", volume, Limits::fraction());
  r.field("pitch", pitch, Limits::positive(100));
  r.field("loop", loop);
  r.field("mute", mute);
  r.field("playOnAwake", playOnAwake);
  if (r.mode() != Reflector::Mode::Read) return;
  if (clipName == before && (clip || clipName.empty())) return;
  // The clip is found as the name is read, so a name the bank lacks is reported once, where the file is loaded.
  setClip(clipName.empty() ? nullptr : AudioClips::instance().find(clipName));
  // A copy of a live object repeats the name its original was loaded with; that one was reported already.
  if (r.refStyle() == Reflector::RefStyle::Path) checkClipName(*this, "AudioSource.clip", clipName);
}

void AudioSource::onCreated() {
  if (!clip && !clipName.empty()) clip = AudioClips::instance().find(clipName);
  if (playOnAwake) play();
}

void AudioSource::onDisabled() { stop(); }

void AudioSource::setClip(std::shared_ptr<AudioClip> c) {
  clip = std::move(c);
  if (!clip) stop();
}

void AudioSource::play() {
  position_ = 0;
  playing_ = clip != nullptr;
  if (playing_) playCount_++;
}

void AudioSource::stop() {
  playing_ = false;
  position_ = 0;
}

bool checkClipName(const Component& owner, const std::string& field, const std::string& name) {
  if (name.empty() || AudioClips::instance().contains(name)) return true;
  const std::string object = owner.gameObject() ? owner.gameObject()->path() : std::string("?");
  log_error("audio: object '" + object + "': field '" + field + "': no clip " + quoteText(name) +
            " in the sound bank; it stays silent");
  return false;
}

float AudioSource::listenerVolume() { return g_listenerVolume; }
void AudioSource::setListenerVolume(float v) { g_listenerVolume = v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace engine
