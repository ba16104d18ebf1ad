#include "game/GameComponents.h"

#include "engine/audio/AudioComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/RenderComponents.h"
#include "game/common/ILDS.h"

namespace game {

void registerGameComponents() {
  engine::registerAudioComponents();
  engine::registerRenderComponents();
  engine::ComponentRegistry::instance().add<ILDS>("ILDS");
}

}  // namespace game
