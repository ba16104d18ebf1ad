#include "engine/ui/UiPointerRouter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Quote.h"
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

// Checks each component just before its call, since an earlier handler may have destroyed or
// disabled it.
template <class F>
void forEachHandler(GameObject& o, F f) {
  for (const auto& c : o.components())
    if (!c->isDestroyed() && c->isActiveAndEnabled())
      if (auto* h = dynamic_cast<PointerHandler*>(c.get())) f(*h);
}

// The same events a pointer gives going down and up over the object.
void clickThrough(GameObject& o, const PointerEvent& ev) {
  forEachHandler(o, [&](PointerHandler& h) { h.onPointerDown(ev); });
  // A down handler that destroys the object ends the click here, with no up or click after it.
  if (o.isDestroyed()) return;
  forEachHandler(o, [&](PointerHandler& h) { h.onPointerUp(ev); });
  if (o.isDestroyed()) return;
  forEachHandler(o, [&](PointerHandler& h) { h.onPointerClick(ev); });
}

Vector2 centreOf(const UiRect& r) { return r.toCanvas.apply({r.x + r.width / 2, r.y + r.height / 2}); }

// Visits inactive objects too, so clickButtonNamed can tell a hidden button from a name that does
// not exist.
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
    // Stops after checking the canvas's own object, so motions above a nested canvas have no
    // effect on its widgets.
    if (o->getComponent<Canvas>()) break;
  }
  return false;
}

}  // namespace

// A passive widget is skipped and the search goes on, so whatever lies beneath it can be hit.
GameObject* UiPointerRouter::widgetAt(const Vector2& p) const {
  auto canvases = canvasesInOrder(world_);
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    auto elements = layoutCanvas(**c);
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
      const Graphic* g = e->object->getComponent<Graphic>();
      if (!g || !g->enabled() || !g->raycastTarget) continue;
      if (e->hit(p) && !passive(e->object)) return e->object;
    }
  }
  return nullptr;
}

// The climb starts from the top widget alone. If neither it nor its parents up to the canvas have
// a handler, the result is null, so a plain image with raycastTarget blocks a button behind it.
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
  if (in.position.x != lastPosition_.x || in.position.y != lastPosition_.y || in.down || in.up) {
    // The hover is looked up only when the pointer moves (or goes down or up): no layout pass a frame.
    lastPosition_ = in.position;
    GameObject* now = handlerAt(in.position);
    Button* was = hovered_ ? hovered_->getComponent<Button>() : nullptr;
    Button* is = now ? now->getComponent<Button>() : nullptr;
    if (was != is) {
      if (was) was->setHovered(false);
      if (is) is->setHovered(true);
      hovered_.reset(is ? now : nullptr);
    }
  }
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

std::vector<UiPointerRouter::Focusable> UiPointerRouter::focusables() const {
  std::vector<Focusable> out;
  for (Canvas* c : canvasesInOrder(world_)) {
    if (!c->keyboardFocus) continue;
    for (const UiElement& e : layoutCanvas(*c)) {
      const Button* b = e.object->getComponent<Button>();
      if (!b || !b->focusable || !b->isActiveAndEnabled() || !b->interactable || passive(e.object)) continue;
      const Vector2 at = centreOf(e.rect);
      // handlerAt lays out canvases again for each candidate, so the cheaper tests come first.
      if (!e.clip.contains(at) || handlerAt(at) != e.object) continue;
      out.push_back({e.object, at});
    }
  }
  return out;
}

// The lowest score wins, and the earlier button on a tie. Going right, a button at (100, 0) from
// the current one scores 100 and one at (60, 30) scores 60 + 2 * 30 = 120, so the first is chosen
// although it is farther away.
GameObject* UiPointerRouter::nearestToward(const std::vector<Focusable>& all, GameObject* from, Vector2 dir) {
  if (all.empty()) return nullptr;
  const Focusable* cur = nullptr;
  for (const Focusable& f : all)
    if (f.object == from) cur = &f;
  // Without a current focus the direction plays no part and the first button in draw order is
  // taken.
  if (!cur) return all.front().object;
  GameObject* best = from;
  float bestScore = 1e30f;
  for (const Focusable& f : all) {
    if (f.object == from) continue;
    const float dx = f.centre.x - cur->centre.x, dy = f.centre.y - cur->centre.y;
    const float along = dx * dir.x + dy * dir.y;
    // Asks for more than 1 px of progress, which rules out buttons behind or level with the
    // current one.
    if (along <= 1) continue;
    const float across = std::fabs(dx * dir.y - dy * dir.x);
    const float score = along + 2 * across;  // straight ahead beats off to the side
    if (score < bestScore) {
      bestScore = score;
      best = f.object;
    }
  }
  return best;
}

// Tab comes before the arrows and the arrows before Return when several go down together. The old
// focus is checked against a fresh focusables() list, so a button that has since been hidden or
// covered is dropped before any key acts on it.
bool UiPointerRouter::focusKeys(const Input& input) {
  const bool tab = input.getKeyDown("tab");
  const bool back = input.getKey("left shift") || input.getKey("right shift");
  struct Arrow {
    const char* key;  // key name
    Vector2 dir;      // y down
  };
  static const Arrow kArrows[] = {{"up", {0, -1}}, {"down", {0, 1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
  const Arrow* arrow = nullptr;
  for (const Arrow& a : kArrows)
    if (input.getKeyDown(a.key)) arrow = &a;
  const bool enter = input.getKeyDown("return");
  if (!tab && !arrow && !enter) return false;
  const std::vector<Focusable> all = focusables();
  GameObject* cur = focused_.get();
  const bool valid = cur && std::any_of(all.begin(), all.end(), [&](const Focusable& f) { return f.object == cur; });
  if (!valid) focused_.reset();
  if (tab && !all.empty()) {
    size_t i = 0;
    while (valid && i < all.size() && all[i].object != cur) ++i;
    // Starts one step short of the goal: with 3 buttons, forwards goes from 2 to (2 + 1) % 3 = 0
    // and backwards from 0 to (0 + 3 - 1) % 3 = 2. Adding the size before taking 1 off keeps the
    // unsigned index from wrapping below zero.
    if (!valid) i = back ? 0 : all.size() - 1;  // the first step lands on the first (or last) button
    i = back ? (i + all.size() - 1) % all.size() : (i + 1) % all.size();
    focused_ = all[i].object;
    return false;
  }
  if (arrow) {
    if (GameObject* next = nearestToward(all, valid ? cur : nullptr, arrow->dir)) focused_ = next;
    return false;
  }
  if (enter && valid) {
    for (const Focusable& f : all)
      if (f.object == cur) clickThrough(*cur, PointerEvent{f.centre});
    return true;
  }
  return false;
}

void UiPointerRouter::pressShortcuts(const Input& input) {
  if (!input.anyKeyDown()) return;
  World::OutsideFrameCalls outside(world_);
  std::vector<std::string> used;  // keys already given to a button this frame
  // Focus comes first, so a Return that pressed the focused button is spent before the shortcuts
  // are looked at.
  if (focusKeys(input)) used.push_back("return");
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
      // Marked only after the cover test, so a covered button leaves its key to another one
      // further down.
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
        error = "button " + quoteText(name) + " is not interactable";
        return false;
      }
      if (passive(e->object)) {
        error = "button " + quoteText(name) + " is on a panel that is leaving the screen";
        return false;
      }
      Vector2 at = centreOf(e->rect);
      if (handlerAt(at) != e->object) {
        GameObject* top = widgetAt(at);
        error = top && top != e->object && !top->isChildOf(e->object)
                    ? "button " + quoteText(name) + " is covered by \"" + top->path() + "\""
                    : "button " + quoteText(name) + " does not take the pointer at its centre";
        return false;
      }
      clickThrough(*e->object, PointerEvent{at});
      return true;
    }
  }
  for (GameObject* r : world_.roots())
    if (anyButtonNamed(*r, name)) {
      error = "button " + quoteText(name) + " is not shown";
      return false;
    }
  error = "no button named " + quoteText(name);
  return false;
}

}  // namespace engine
