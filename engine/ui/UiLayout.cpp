#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Affine2 Affine2::operator*(const Affine2& o) const {
  Affine2 r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  return r;
}

Affine2 Affine2::inverse() const {
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return Affine2{0, 0, 0, 0, 0, 0};
  Affine2 r;
  r.a = d / det;
  r.b = -b / det;
  r.c = -c / det;
  r.d = a / det;
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

bool UiRect::contains(const Vector2& p) const {
  Vector2 l = toLocal(p);
  return l.x >= x && l.x <= x + width && l.y >= y && l.y <= y + height;
}

Vector2 UiRect::corner(int i) const {
  Vector2 local[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
  return toCanvas.apply(local[i & 3]);
}

namespace {

// The rectangle of `o` inside its parent's rectangle `parent`.
UiRect childRect(const GameObject& o, const UiRect& parent) {
  const RectTransform* rt = o.getComponent<RectTransform>();
  const Transform& t = o.transform();
  UiRect r;
  Vector2 pivot{0.5f, 0.5f};
  if (rt) {
    float minX = parent.x + rt->anchorMin.x * parent.width, maxX = parent.x + rt->anchorMax.x * parent.width;
    float minY = parent.y + rt->anchorMin.y * parent.height, maxY = parent.y + rt->anchorMax.y * parent.height;
    r.width = maxX - minX + rt->sizeDelta.x;
    r.height = maxY - minY + rt->sizeDelta.y;
    pivot = rt->pivot;
    float px = minX + (maxX - minX) * rt->pivot.x + rt->anchoredPosition.x;
    float py = minY + (maxY - minY) * rt->pivot.y + rt->anchoredPosition.y;
    r.x = px - rt->pivot.x * r.width;
    r.y = py - rt->pivot.y * r.height;
  } else {
    r.x = parent.x;
    r.y = parent.y;
    r.width = parent.width;
    r.height = parent.height;
  }
  // Rotation about z (counter-clockwise on screen) and scale, about the pivot.
  float angle = t.localRotation().eulerAngles().z * kDeg2Rad;
  Vector3 s = t.localScale();
  float cs = std::cos(angle), sn = std::sin(angle);
  float px = r.x + pivot.x * r.width, py = r.y + pivot.y * r.height;
  Affine2 toPivot{1, 0, 0, 1, -px, -py}, back{1, 0, 0, 1, px, py};
  Affine2 rs{cs * s.x, -sn * s.x, sn * s.y, cs * s.y, 0, 0};
  r.toCanvas = parent.toCanvas * (back * rs * toPivot);
  return r;
}

UiRect canvasRect(const Canvas& c) {
  UiRect r;
  Vector2 size = c.size();
  r.width = size.x;
  r.height = size.y;
  return r;
}

void collect(GameObject* o, const UiRect& parent, Canvas* canvas, std::vector<UiElement>& out) {
  for (GameObject* ch : o->children()) {
    if (!ch->activeInHierarchy()) continue;
    if (Canvas* nested = ch->getComponent<Canvas>(); nested && nested->enabled()) continue;  // drawn on its own
    UiRect r = childRect(*ch, parent);
    out.push_back({ch, canvas, r});
    collect(ch, r, canvas, out);
  }
}

}  // namespace

std::vector<Canvas*> canvasesInOrder(World& world) {
  std::vector<Canvas*> all;
  for (Canvas* c : world.findObjectsOfType<Canvas>())
    if (c->enabled()) all.push_back(c);
  std::stable_sort(all.begin(), all.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return all;
}

std::vector<UiElement> layoutCanvas(Canvas& canvas) {
  std::vector<UiElement> out;
  collect(canvas.gameObject(), canvasRect(canvas), &canvas, out);
  return out;
}

bool rectOf(const GameObject& object, UiRect& out) {
  std::vector<const GameObject*> chain;
  const Canvas* canvas = nullptr;
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (const Canvas* c = o->getComponent<Canvas>()) {
      canvas = c;
      break;
    }
    chain.push_back(o);
  }
  if (!canvas) return false;
  UiRect r = canvasRect(*canvas);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = childRect(**it, r);
  out = r;
  return true;
}

}  // namespace engine
