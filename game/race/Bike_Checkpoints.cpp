#include "game/race/Bike_Checkpoints.h"

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/race/Complete_Level.h"
#include "game/common/RaceEvents.h"

namespace game {

void Bike_Checkpoints::reflect(engine::Reflector& r) {
  r.field("lastSecureLocation", lastSecureLocation);
  r.field("lastSecureRotation", lastSecureRotation);
  r.field("useCheckpointPositionRotation", useCheckpointPositionRotation);
  r.operation("ResetLastCP", [this] { ResetLastCP(); });
  r.operation("GetSecurePositionFromLevel", [this] { GetSecurePositionFromLevel(); });
}

void Bike_Checkpoints::onStarted() { startSequence(TakeStartAfterTwoFrames()); }

engine::Sequence Bike_Checkpoints::TakeStartAfterTwoFrames() {
  // By then the level completion has shown the chosen level and placed the bike.
  co_await engine::next_frame();
  co_await engine::next_frame();
  GetSecurePositionFromLevel();
}

void Bike_Checkpoints::GetSecurePositionFromLevel() {
  const Complete_Level* cl = gameObject()->getComponent<Complete_Level>();
  if (!cl) {
    // A bike that rides no level: its own pose is the safe place.
    lastSecureLocation = transform().position();
    lastSecureRotation = transform().eulerAngles();
    return;
  }
  lastSecureLocation = cl->ReturnStartPos();
  lastSecureRotation = cl->ReturnStartRot();
}

// The latest volume entered wins. There is no order check, so riding back through an earlier
// checkpoint makes that one current again.
void Bike_Checkpoints::onEnteredTrigger(const engine::TriggerInfo& info) {
  if (info.otherTag != "Checkpoint") return;
  const engine::Transform& from =
      useCheckpointPositionRotation && info.otherObject ? info.otherObject->transform() : transform();
  lastSecureLocation = from.position();
  lastSecureRotation = from.eulerAngles();
  RaceEvents::record(world(), "checkpoint", info.otherObject ? info.otherObject->name() : std::string());
}

void Bike_Checkpoints::ResetLastCP() {
  engine::log_info("Resetting to last CP");
  moveTo(lastSecureRotation);
}

void Bike_Checkpoints::ReturnUpright(const std::string& why) {
  engine::log_info("Resetting to last CP: " + gameObject()->name() + " " + why);
  moveTo({0, lastSecureRotation.y, 0});
}

void Bike_Checkpoints::moveTo(const engine::Vector3& euler) {
  engine::GameObject* bike = gameObject();
  bike->setActive(false);
  bike->transform().setPosition(lastSecureLocation + engine::Vector3{0, 1, 0});
  bike->transform().setEulerAngles(euler);
  bike->setActive(true);
}

}  // namespace game
