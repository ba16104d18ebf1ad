/*
 * Looks up the audio source afresh on each activation and plays it if there is one.
 */
#include "game/menu/logo_Audio.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

namespace game {

void logo_Audio::onEnabled() {
  thisAS = gameObject()->getComponent<engine::AudioSource>();
  if (thisAS) thisAS->play();
}

}  // namespace game
