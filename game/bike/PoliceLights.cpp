/*
 * Runs the flashers and the siren from one per-frame update. While activeLight is set, a countdown
 * advances lightNum and the step picks which colour is lit; otherwise the lights are forced off
 * and the siren is muted. A clip is drawn at creation and again at each switch-off, so the next
 * one is ready before the siren is heard.
 */
#include "game/bike/PoliceLights.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/render/Light.h"

namespace game {

void PoliceLights::reflect(engine::Reflector& r) {
  r.field("activeLight", activeLight);
  r.field("time", time, engine::Limits::nonNegative());
  r.field("policeAudioSource", policeAudioSource);
  r.field("policeAudioClips", policeAudioClips);
  r.field("RedLights", RedLights);
  r.field("BlueLights", BlueLights);
  r.field("timer", timer);
  r.field("lightNum", lightNum);
  if (r.mode() == engine::Reflector::Mode::Read && r.refStyle() == engine::Reflector::RefStyle::Path)
    for (size_t i = 0; i < policeAudioClips.size(); ++i)
      engine::checkClipName(*this, "PoliceLights.policeAudioClips[" + std::to_string(i) + "]", policeAudioClips[i]);
}

void PoliceLights::chooseClip() {
  engine::AudioSource* s = policeAudioSource.get();
  if (!s || policeAudioClips.empty()) return;
  // Both bounds are inclusive, hence size - 1; an empty list has to return first, as its size - 1
  // would wrap round.
  std::uniform_int_distribution<size_t> pick(0, policeAudioClips.size() - 1);
  s->setClip(engine::AudioClips::instance().find(policeAudioClips[pick(random_)]));
}

void PoliceLights::onCreated() {
  if (policeAudioClips.empty()) return;
  chooseClip();
  if (engine::AudioSource* s = policeAudioSource.get()) s->play();
}

void PoliceLights::setLights(bool red, bool blue) {
  for (auto& l : RedLights)
    if (l) l->setEnabled(red);
  for (auto& l : BlueLights)
    if (l) l->setEnabled(blue);
}

void PoliceLights::onFrame() {
  engine::AudioSource* siren = policeAudioSource.get();
  if (!activeLight) {
    // Switched off: the next switch-on plays another siren.
    if (siren && !siren->mute) {
      // The mute flag also marks that the switch-off was handled, so the clip is drawn once and
      // not on every dark frame.
      chooseClip();
      siren->mute = true;
    }
    setLights(false, false);
    return;
  }
  // moveTowards stops exactly at 0, which the equality test needs. With time = 20 and 0.02 s
  // frames it removes 0.4 a frame: 1, 0.6, 0.2, 0.
  timer = engine::mathf::moveTowards(timer, 0, engine::Component::time().deltaTime * time);
  if (timer == 0) {
    timer = 1;
    lightNum = lightNum >= 12 ? 1 : lightNum + 1;
  }
  if (siren) {
    siren->mute = false;
    if (!siren->isPlaying()) siren->play();
  }
  switch (lightNum) {
    case 1:
    case 3: setLights(true, false); break;
    case 5:
    case 7: setLights(false, true); break;
    case 2:
    case 4:
    case 6:
    case 8: setLights(false, false); break;
    default: break;  // 9..12: as step 8 left them
  }
}

}  // namespace game
