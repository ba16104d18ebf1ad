/*
 * Moves f up and down at glowSpeed and writes it to the material each frame.
 */
#include "game/hazards/Volcano_Glow.h"

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {
const std::string kEmission = "_EmissionIntensity";
}

void Volcano_Glow::reflect(engine::Reflector& r) {
  r.field("thisMat", thisMat);
  r.field("minIntensity", minIntensity);
  r.field("maxIntensity", maxIntensity);
  r.field("glowSpeed", glowSpeed);
  r.field("f", f);
  r.field("dir", dir);
}

void Volcano_Glow::onStarted() { f = minIntensity; }

void Volcano_Glow::onFrame() {
  f += time().deltaTime * glowSpeed * static_cast<float>(dir);
  // Only the direction turns at a bound; f itself is not clamped, so it may pass the bound by up
  // to one frame's step.
  if (f >= maxIntensity) dir = -1;
  if (f < minIntensity) dir = 1;
  if (thisMat) thisMat->material.setFloat(kEmission, f);
}

}  // namespace game
