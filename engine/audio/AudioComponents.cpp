/*
 * Makes AudioSource known to the component registry under its scene-file name.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {

void registerAudioComponents() { ComponentRegistry::instance().add<AudioSource>("AudioSource"); }

}  // namespace engine
