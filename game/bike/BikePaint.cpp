#include "game/bike/BikePaint.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void BikePaint::reflect(engine::Reflector& r) {
  r.field("paintedParts", paintedParts);
  r.field("paintMaterial", paintMaterial);
}

void BikePaint::onCreated() { gather(); }

void BikePaint::gather() const {
  if (gathered_ || !gameObject()) return;
  gathered_ = true;
  if (paintMaterial.empty()) return;
  for (engine::MeshRenderer* mr : gameObject()->getComponentsInChildren<engine::MeshRenderer>(true)) {
    if (mr->material.name != paintMaterial) continue;
    if (std::none_of(paintedParts.begin(), paintedParts.end(), [&](const auto& h) { return h.get() == mr; }))
      named_.emplace_back(mr);
  }
}

template <class F>
void BikePaint::forEachPart(F f) const {
  gather();
  using List = std::vector<engine::Handle<engine::MeshRenderer>>;
  for (const List* list : {&paintedParts, static_cast<const List*>(&named_)})
    for (const auto& part : *list)
      if (engine::MeshRenderer* mr = part.get())
        if (!f(*mr)) return;
}

void BikePaint::setColor(const engine::Color& colour) {
  forEachPart([&](engine::MeshRenderer& mr) {
    mr.material.color = engine::Color{colour.r, colour.g, colour.b, mr.material.color.a};
    return true;
  });
}

engine::Color BikePaint::color() const {
  engine::Color c = engine::Color::white();
  forEachPart([&](engine::MeshRenderer& mr) {
    c = mr.material.color;
    return false;
  });
  return c;
}

std::vector<engine::MeshRenderer*> BikePaint::parts() const {
  std::vector<engine::MeshRenderer*> out;
  forEachPart([&](engine::MeshRenderer& mr) {
    out.push_back(&mr);
    return true;
  });
  return out;
}

}  // namespace game
