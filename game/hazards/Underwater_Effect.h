// The underwater view: while its object is inside a volume tagged "Water" a
// colour correction, a blur and a swirl are on, the swirl swinging between
// -15 and +15 degrees; leaving any water volume (or the level flow putting
// the bike back) turns them off.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
class BlurEffect;
class ColorCorrectionEffect;
class VortexEffect;
}  // namespace engine

namespace game {

// The swirl's swing value at game time `t` s: a triangle wave between 0 and
// 30 with period 60 / `twirlSpeed` s, 0 at t = 0.
float underwaterSwing(double t, float twirlSpeed);

class Underwater_Effect : public engine::Component {
 public:
  // --- run-time state ---
  bool underWater = false;                               // the effects are on
  // --- settings ---
  engine::Handle<engine::ColorCorrectionEffect> theCCC;  // colour correction on the camera
  engine::Handle<engine::VortexEffect> theVor;           // swirl on the camera; its angle swings
  engine::Handle<engine::BlurEffect> theBlur;            // blur on the camera
  float twirlSpeed = 10.0f;                              // swing units per second (a cycle is 60 / twirlSpeed s)
  // --- run-time state ---
  float anglePP = 0;                                     // the current swing value, 0..30
  // --- settings ---
  engine::Handle<engine::AudioSource> splashSound;       // played on entering the water; may be empty

  // Switches the three effects off and clears underWater.
  void RemoveWaterEffect();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;
  void onLeftTrigger(const engine::TriggerInfo& info) override;
};

}  // namespace game
