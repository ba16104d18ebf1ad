// A floating nitro pickup: bobs half a metre up and down once a second above
// where it stands, and refills the nitro of any bike that touches its trigger
// volume (opponents too), then hides until the level shows it again.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class Nitro_Script : public engine::Component {
 public:
  // Settings.
  engine::Handle<engine::GameObject> bobbing;  // the object that bobs (the canister); empty: this one. A child bobbing leaves the trigger still

  // Run-time state.
  engine::Vector3 initPos;  // m, world position of the bobbing object at start; the bobbing is relative to it

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;

 private:
  engine::Transform& bobbed();
};

}  // namespace game
