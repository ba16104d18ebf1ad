#include "game/GameComponents.h"

#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"
#include "game/bike/BikeComponents.h"
#include "game/camera/RiderCameraComponents.h"
#include "game/common/ILDS.h"
#include "game/common/SoundBank.h"
#include "game/race/Level_Stats.h"
#include "game/track/TrackRecipe.h"
#include "game/track/TrackStrip.h"

namespace game {

void registerGameComponents() {
  engine::registerPhysicsComponents();
  engine::registerAudioComponents();
  engine::registerRenderComponents();
  engine::registerUiComponents();
  engine::registerAnimComponents();
  engine::ComponentRegistry::instance().add<ILDS>("ILDS");
  engine::ComponentRegistry::instance().add<TrackStrip>("TrackStrip");
  engine::ComponentRegistry::instance().add<Level_Stats>("Level_Stats");
  engine::ComponentRegistry::instance().add<TrackRecipe>("TrackRecipe");
  registerBikeComponents();
  registerRiderCameraComponents();
  // The clips the components name; nothing is synthesised until a clip is played.
  registerSoundBank();
}

}  // namespace game
