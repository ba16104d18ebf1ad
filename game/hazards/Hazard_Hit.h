// On a hazard's body or striking volume: notes in the run's events when the
// player's bike runs into it ("hazardHit" with the hazard's name) and plays
// its impact sound.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
}

namespace game {

// How the run's events name a hazard: its object with its parent
// ("Boulder_1/Rock"), so two rocks of one level tell apart.
std::string hazardLabel(const engine::GameObject& o);

class Hazard_Hit : public engine::Component {
 public:
  // --- settings ---
  engine::Handle<engine::GameObject> hazard;    // the hazard named in the report; this object when unset
  engine::Handle<engine::AudioSource> hitSound;  // played on each hit; may be empty
  float quietFor = 0.5f;                         // s after a hit in which further touches are not counted, >= 0

  // --- run-time state ---
  double lastHit = -1e9;                         // s of game time of the last counted hit

  void reflect(engine::Reflector& r) override;
  void onHit(const engine::HitInfo& info) override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;

 private:
  void struck();
};

}  // namespace game
