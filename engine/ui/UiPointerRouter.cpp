#include "engine/ui/UiPointerRouter.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiLayout.h"

namespace engine {

namespace {

bool hasHandler(const GameObject& o) {
  for (const auto& c : o.components())
    if (!c->isDestroyed() && c->enabled() && dynamic_cast<PointerHandler*>(c.get())) return true;
  return false;
}

template <class F>
void forEachHandler(GameObject& o, F f) {
  for (const auto& c : o.components())
    if (!c->isDestroyed() && c->isActiveAndEnabled())
      if (auto* h = dynamic_cast<PointerHandler*>(c.get())) f(*h);
}

}  // namespace

GameObject* UiPointerRouter::widgetAt(const Vector2& p) const {
  auto canvases = canvasesInOrder(world_);
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    auto elements = layoutCanvas(**c);
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
      const Graphic* g = e->object->getComponent<Graphic>();
      if (!g || !g->enabled() || !g->raycastTarget) continue;
      if (e->rect.contains(p)) return e->object;
    }
  }
  return nullptr;
}

GameObject* UiPointerRouter::handlerAt(const Vector2& p) const {
  for (GameObject* o = widgetAt(p); o; o = o->parent()) {
    if (hasHandler(*o)) return o;
    if (o->getComponent<Canvas>()) break;
  }
  return nullptr;
}

void UiPointerRouter::update(const Pointer& in) {
  PointerEvent ev{in.position};
  if (in.down) {
    pressed_.reset(handlerAt(ev.position));
    if (GameObject* o = pressed_.get()) forEachHandler(*o, [&](PointerHandler& h) { h.onPointerDown(ev); });
  } else if (in.held) {
    if (GameObject* o = pressed_.get()) forEachHandler(*o, [&](PointerHandler& h) { h.onPointerDrag(ev); });
  }
  if (in.up) {
    if (GameObject* o = pressed_.get()) {
      bool over = handlerAt(ev.position) == o;
      forEachHandler(*o, [&](PointerHandler& h) { h.onPointerUp(ev); });
      if (over && !o->isDestroyed()) forEachHandler(*o, [&](PointerHandler& h) { h.onPointerClick(ev); });
    }
    pressed_.reset();
  }
}

}  // namespace engine
