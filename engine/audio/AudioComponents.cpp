#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {

void registerAudioComponents() {
  ComponentRegistry::instance().add<AudioSource>("AudioSource");
  ComponentRegistry::instance().add<AudioListener>("AudioListener");
}

}  // namespace engine
