// A floating nitro pickup: bobs half a metre up and down once a second above
// where it stands, and refills the nitro of any bike that touches its trigger
// volume (opponents too), then hides until the level shows it again.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class Nitro_Script : public engine::Component {
 public:
  engine::Vector3 initPos;  // m, world position at start; the bobbing is relative to it

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;
};

}  // namespace game
