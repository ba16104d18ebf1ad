#include "engine/ui/LayoutCheck.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"

namespace engine {

namespace {

constexpr float kSlack = 1;  // px of the reference a widget may pass a bound by (rounding)

struct Box {
  float x0, y0, x1, y1;  // px on the canvas
};

Box bounds(const UiRect& r) {
  Box b{1e30f, 1e30f, -1e30f, -1e30f};
  for (int i = 0; i < 4; ++i) {
    const Vector2 c = r.corner(i);
    b.x0 = std::min(b.x0, c.x);
    b.y0 = std::min(b.y0, c.y);
    b.x1 = std::max(b.x1, c.x);
    b.y1 = std::max(b.y1, c.y);
  }
  return b;
}

bool drawn(const GameObject& o) {
  if (const Image* i = o.getComponent<Image>(); i && i->enabled() && i->color.a > 0.01f) return true;
  const Text* t = o.getComponent<Text>();
  return t && t->enabled() && t->color.a > 0.01f && !t->text.empty();
}

// The object a widget counts as: the slider it is part of, else itself.
const GameObject* unit(const GameObject* o) {
  for (const GameObject* p = o; p; p = p->parent())
    if (p->getComponent<Slider>()) return p;
  return o;
}

bool holds(const GameObject* a, const GameObject* b) {
  for (const GameObject* p = b; p; p = p->parent())
    if (p == a) return true;
  return false;
}

std::string fmt(const Box& b) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.0f,%.0f)-(%.0f,%.0f)", b.x0, b.y0, b.x1, b.y1);
  return buf;
}

}  // namespace

std::vector<std::string> checkLayout(Canvas& canvas) {
  std::vector<std::string> faults;
  const Vector2 size = canvas.size();
  struct Seen {
    const GameObject* object;  // the widget (a slider for its parts)
    Box box;                   // its bounds
  };
  std::vector<Seen> seen;  // drawn widgets since the last full-canvas backdrop that takes the pointer
  for (const UiElement& e : layoutCanvas(canvas)) {
    const GameObject* o = e.object;
    if (!drawn(*o)) continue;
    const Box b = bounds(e.rect);
    const std::string name = o->path();
    const bool wholeCanvas = b.x0 <= kSlack && b.y0 <= kSlack && b.x1 >= size.x - kSlack && b.y1 >= size.y - kSlack;
    if (wholeCanvas) {
      const Image* i = o->getComponent<Image>();
      if (i && i->raycastTarget) seen.clear();
      continue;
    }
    if (e.clip.on) {
      const bool outside = b.x1 <= e.clip.minX || b.x0 >= e.clip.maxX || b.y1 <= e.clip.minY || b.y0 >= e.clip.maxY;
      if (outside) continue;
      if (b.x0 < e.clip.minX - kSlack || b.x1 > e.clip.maxX + kSlack || b.y0 < e.clip.minY - kSlack ||
          b.y1 > e.clip.maxY + kSlack)
        faults.push_back(name + " " + fmt(b) + " is cut by its mask");
    }
    if (b.x0 < -kSlack || b.y0 < -kSlack || b.x1 > size.x + kSlack || b.y1 > size.y + kSlack)
      faults.push_back(name + " " + fmt(b) + " leaves the screen");
    if (const Text* t = o->getComponent<Text>(); t && t->enabled() && !t->text.empty()) {
      const FontFace& f = t->face();
      const float w = e.rect.width;
      const std::vector<std::string> lines =
          layoutLines(t->text, t->wrap ? w : 0, [&](const std::string& l) { return f.lineWidth(l, t->fontSize); });
      float widest = 0;
      for (const std::string& l : lines) widest = std::max(widest, f.lineWidth(l, t->fontSize));
      const float tall = f.lineHeight(t->fontSize) * lines.size();
      if (widest > w + kSlack || tall > e.rect.height + kSlack) {
        char buf[128];
        std::snprintf(buf, sizeof buf, " text \"%s\" needs %.0f x %.0f px, its box is %.0f x %.0f", t->text.c_str(),
                      widest, tall, w, e.rect.height);
        faults.push_back(name + buf);
      }
    }
    const GameObject* u = unit(o);
    for (const Seen& s : seen) {
      if (s.object == u || holds(s.object, u) || holds(u, s.object)) continue;
      const float ox = std::min(b.x1, s.box.x1) - std::max(b.x0, s.box.x0);
      const float oy = std::min(b.y1, s.box.y1) - std::max(b.y0, s.box.y0);
      if (ox > kSlack && oy > kSlack) faults.push_back(name + " " + fmt(b) + " overlaps " + s.object->path() + " " + fmt(s.box));
    }
    seen.push_back({u, b});
  }
  return faults;
}

}  // namespace engine
