#include "game/race/Camera_SE_Mod.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/race/Race_Manager.h"

namespace game {

void Camera_SE_Mod::reflect(engine::Reflector& r) {
  r.field("theCSE", theCSE);
  r.field("moddedStartValues", moddedStartValues);
  r.field("originalValues", originalValues);
  r.field("moddedSmoothSpeed", moddedSmoothSpeed, engine::Limits::nonNegative());
  r.field("origSmoothSpeed", origSmoothSpeed, engine::Limits::nonNegative());
  r.field("theRM", theRM);
}

void Camera_SE_Mod::onStarted() {
  theCSE = gameObject()->getComponent<Camera_SE>();
  if (!theRM) theRM = world().findObjectOfType<Race_Manager>();
  engine::log_info(gameObject()->name());
  if (Camera_SE* cse = theCSE.get()) {
    originalValues = cse->slowValues;
    origSmoothSpeed = cse->smoothSpeed;
  }
}

void Camera_SE_Mod::onFrame() {
  Camera_SE* cse = theCSE.get();
  const Race_Manager* rm = theRM.get();
  if (!cse || !rm) return;
  if (rm->raceStarted) {
    cse->slowValues = originalValues;
    cse->smoothSpeed = origSmoothSpeed;
    return;
  }
  const int i = rm->startIndex - 1;
  if (i < 0 || i >= static_cast<int>(moddedStartValues.size())) {
    // A countdown number without its framing keeps the last one in force.
    if (!reportedMissingEntry_)
      engine::log_error("Camera_SE_Mod on " + gameObject()->path() + ": no moddedStartValues entry for countdown " +
                        std::to_string(rm->startIndex));
    reportedMissingEntry_ = true;
    return;
  }
  cse->slowValues = moddedStartValues[static_cast<size_t>(i)];
  cse->smoothSpeed = moddedSmoothSpeed;
}

}  // namespace game
