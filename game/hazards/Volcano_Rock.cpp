#include "game/hazards/Volcano_Rock.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"

namespace game {

void Volcano_Rock::reflect(engine::Reflector& r) {
  r.field("minScale", minScale);
  r.field("maxScale", maxScale);
  r.field("throwForce", throwForce);
}

engine::Vector3 Volcano_Rock::drawSpin() {
  // Drawn in this order: x, y, z.
  const float a = engine::Random::range(-1, 1);
  const float b = engine::Random::range(-1, 1);
  const float c = engine::Random::range(-1, 1);
  return {a, b, c};
}

void Volcano_Rock::onEnabled() {
  const engine::Vector3 spin = drawSpin();
  if (auto* body = gameObject()->getComponent<engine::Rigidbody>())
    body->addTorque(spin * throwForce, engine::ForceMode::Impulse);
}

}  // namespace game
