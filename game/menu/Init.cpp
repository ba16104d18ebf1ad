/*
 * Starts the monitoring SDK first, then runs a coroutine that waits out the boot delay and
 * requests the menu scene asynchronously.
 */
#include "game/menu/Init.h"

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/common/GameScenes.h"
#include "game/services/MonitoringController.h"

namespace game {

void Init::reflect(engine::Reflector&) {}

void Init::onStarted() {
  MonitoringController::StartSdk();
  startSequence(loadHome());
}

engine::Sequence Init::loadHome() {
  co_await engine::wait(TIME_LOAD_HOMESCENE);
  world().loadSceneAsync(kMenuScene);
}

}  // namespace game
