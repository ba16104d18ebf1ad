/*
 * Writes one respray colour into the materials of the listed renderers and reads it back from the
 * first one still present; empty handles are skipped in both directions, so a missing panel does
 * no harm.
 */
#include "game/bike/BikePaint.h"

#include "engine/core/Reflect.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void BikePaint::reflect(engine::Reflector& r) { r.field("paintedParts", paintedParts); }

void BikePaint::setColor(const engine::Color& colour) {
  for (auto& part : paintedParts) {
    engine::MeshRenderer* mr = part.get();
    if (!mr) continue;
    mr->material.color = engine::Color{colour.r, colour.g, colour.b, mr->material.color.a};
  }
}

engine::Color BikePaint::color() const {
  for (const auto& part : paintedParts)
    if (const engine::MeshRenderer* mr = part.get()) return mr->material.color;
  return engine::Color::white();
}

}  // namespace game
