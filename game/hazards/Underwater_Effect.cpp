/*
 * Switches three view effects on when the object enters a "Water" trigger and off when it leaves
 * one, and swings the swirl while underWater is set. The angle comes from game time through
 * underwaterSwing(), not from adding up frames, so it does not depend on the frame rate.
 */
#include "game/hazards/Underwater_Effect.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Events.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/render/BlurEffect.h"
#include "engine/render/ColorCorrectionEffect.h"
#include "engine/render/VortexEffect.h"

namespace game {

float underwaterSwing(double t, float twirlSpeed) {
  const double x = t * twirlSpeed;
  // Folds x into 0..60, and the next line mirrors it about 30: at t = 4 and twirlSpeed 10, x is 40
  // and the result 20.
  const float r = engine::mathf::clamp(static_cast<float>(x - std::floor(x / 60) * 60), 0.0f, 60.0f);
  return 30 - std::fabs(r - 30);
}

void Underwater_Effect::reflect(engine::Reflector& r) {
  r.field("underWater", underWater);
  r.field("theCCC", theCCC);
  r.field("theVor", theVor);
  r.field("theBlur", theBlur);
  r.field("twirlSpeed", twirlSpeed);
  r.field("anglePP", anglePP);
  r.field("splashSound", splashSound);
  r.operation("RemoveWaterEffect", [this] { RemoveWaterEffect(); });
}

void Underwater_Effect::onStarted() { RemoveWaterEffect(); }

void Underwater_Effect::RemoveWaterEffect() {
  if (theCCC) theCCC->setEnabled(false);
  if (theVor) theVor->setEnabled(false);
  if (theBlur) theBlur->setEnabled(false);
  underWater = false;
}

void Underwater_Effect::onEnteredTrigger(const engine::TriggerInfo& info) {
  if (info.otherTag != "Water") return;
  if (theCCC) theCCC->setEnabled(true);
  if (theVor) theVor->setEnabled(true);
  if (theBlur) theBlur->setEnabled(true);
  // Entering a second water volume while already under makes no new splash.
  if (!underWater && splashSound) splashSound->play();
  underWater = true;
}

void Underwater_Effect::onLeftTrigger(const engine::TriggerInfo& info) {
  if (info.otherTag == "Water") RemoveWaterEffect();
}

void Underwater_Effect::onFrame() {
  if (!underWater) return;
  anglePP = underwaterSwing(time().time, twirlSpeed);
  // Moves the range 0..30 to -15..15, so the swirl swings evenly both ways.
  if (theVor) theVor->angle = anglePP - 15;
}

}  // namespace game
