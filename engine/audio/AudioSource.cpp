#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/Reflect.h"

REDLINE_ENUM_NAMES(engine::AudioBus, {"Engine", 0}, {"World", 1}, {"Ui", 2}, {"Music", 3})

namespace engine {

namespace {
float g_listenerVolume = 1;
float g_busVolume[kAudioBusCount] = {1, 1, 1, 1};  // the player's volume per bus
}

void AudioSource::reflect(Reflector& r) {
  const std::string before = clipName;
  r.field("clip", clipName);
  r.field("volume", volume, Limits::fraction());
  r.field("pitch", pitch, Limits::positive(100));
  r.field("loop", loop);
  r.field("mute", mute);
  r.field("playOnAwake", playOnAwake);
  r.field("bus", bus);
  r.field("pan", pan, Limits::between(-1, 1));
  r.field("spatial", spatial);
  r.field("minDistance", minDistance, Limits::positive(10000));
  r.field("maxDistance", maxDistance, Limits::positive(100000));
  const std::string altBefore = altClipName;
  r.field("altClip", altClipName);
  r.field("altMix", altMix, Limits::fraction());
  if (r.mode() != Reflector::Mode::Read) return;
  if (altClipName != altBefore || (!altClip && !altClipName.empty())) {
    altClip = altClipName.empty() ? nullptr : AudioClips::instance().find(altClipName);
    if (r.refStyle() == Reflector::RefStyle::Path) checkClipName(*this, "AudioSource.altClip", altClipName);
  }
  if (clipName == before && (clip || clipName.empty())) return;
  // The clip is found as the name is read, so a name the bank lacks is reported once, where the file is loaded.
  setClip(clipName.empty() ? nullptr : AudioClips::instance().find(clipName));
  // A copy of a live object repeats the name its original was loaded with; that one was reported already.
  if (r.refStyle() == Reflector::RefStyle::Path) checkClipName(*this, "AudioSource.clip", clipName);
}

void AudioSource::onCreated() {
  if (!clip && !clipName.empty()) clip = AudioClips::instance().find(clipName);
  if (!altClip && !altClipName.empty()) altClip = AudioClips::instance().find(altClipName);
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
float AudioSource::busVolume(AudioBus b) { return g_busVolume[static_cast<int>(b) & 3]; }
void AudioSource::setBusVolume(AudioBus b, float v) {
  g_busVolume[static_cast<int>(b) & 3] = std::isfinite(v) ? (v < 0 ? 0 : (v > 1 ? 1 : v)) : 1;
}

}  // namespace engine
