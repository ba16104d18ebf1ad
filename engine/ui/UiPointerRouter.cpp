#include "engine/ui/UiPointerRouter.h"

#include <algorithm>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiMotion.h"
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

// The same events a pointer gives going down and up over the object.
void clickThrough(GameObject& o, const PointerEvent& ev) {
  forEachHandler(o, [&](PointerHandler& h) { h.onPointerDown(ev); });
  if (o.isDestroyed()) return;
  forEachHandler(o, [&](PointerHandler& h) { h.onPointerUp(ev); });
  if (o.isDestroyed()) return;
  forEachHandler(o, [&](PointerHandler& h) { h.onPointerClick(ev); });
}

Vector2 centreOf(const UiRect& r) { return r.toCanvas.apply({r.x + r.width / 2, r.y + r.height / 2}); }

bool anyButtonNamed(const GameObject& o, const std::string& name) {
  if (o.name() == name && o.getComponent<Button>()) return true;
  for (const GameObject* c : o.children())
    if (anyButtonNamed(*c, name)) return true;
  return false;
}

// Under a panel that lets the pointer through in its current state (leaving the screen).
bool passive(const GameObject* o) {
  for (; o; o = o->parent()) {
    const UiMotion* m = o->getComponent<UiMotion>();
    if (m && m->isActiveAndEnabled() && !m->takesPointer()) return true;
    if (o->getComponent<Canvas>()) break;
  }
  return false;
}

}  // namespace

GameObject* UiPointerRouter::widgetAt(const Vector2& p) const {
  auto canvases = canvasesInOrder(world_);
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    auto elements = layoutCanvas(**c);
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
      const Graphic* g = e->object->getComponent<Graphic>();
      if (!g || !g->enabled() || !g->raycastTarget) continue;
      if (e->rect.contains(p) && !passive(e->object)) return e->object;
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
  World::OutsideFrameCalls outside(world_);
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

namespace engine {

void UiPointerRouter::pressShortcuts(const Input& input) {
  if (!input.anyKeyDown()) return;
  World::OutsideFrameCalls outside(world_);
  std::vector<std::string> used;  // keys already given to a button this frame
  auto canvases = canvasesInOrder(world_);
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    auto elements = layoutCanvas(**c);
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
      Button* b = e->object->getComponent<Button>();
      if (!b || b->shortcutKey.empty() || !b->isActiveAndEnabled() || !b->interactable || passive(e->object)) continue;
      if (!input.getKeyDown(b->shortcutKey) || std::find(used.begin(), used.end(), b->shortcutKey) != used.end())
        continue;
      // Only a button the pointer could press: one under another panel keeps still.
      const Vector2 at = centreOf(e->rect);
      if (handlerAt(at) != e->object) continue;
      used.push_back(b->shortcutKey);
      clickThrough(*e->object, PointerEvent{at});
    }
  }
}

bool UiPointerRouter::clickButtonNamed(const std::string& name, std::string& error) {
  World::OutsideFrameCalls outside(world_);
  auto canvases = canvasesInOrder(world_);
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    auto elements = layoutCanvas(**c);
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
      if (e->object->name() != name) continue;
      Button* b = e->object->getComponent<Button>();
      if (!b || !b->isActiveAndEnabled()) continue;
      if (!b->interactable) {
        error = "button \"" + name + "\" is not interactable";
        return false;
      }
      if (passive(e->object)) {
        error = "button \"" + name + "\" is on a panel that is leaving the screen";
        return false;
      }
      Vector2 at = centreOf(e->rect);
      if (handlerAt(at) != e->object) {
        GameObject* top = widgetAt(at);
        error = top && top != e->object && !top->isChildOf(e->object)
                    ? "button \"" + name + "\" is covered by \"" + top->path() + "\""
                    : "button \"" + name + "\" does not take the pointer at its centre";
        return false;
      }
      clickThrough(*e->object, PointerEvent{at});
      return true;
    }
  }
  for (GameObject* r : world_.roots())
    if (anyButtonNamed(*r, name)) {
      error = "button \"" + name + "\" is not shown";
      return false;
    }
  error = "no button named \"" + name + "\"";
  return false;
}

}  // namespace engine
