/*
 * Turns a canvas's object tree into rectangles, each with an affine map to canvas reference px.
 * layoutCanvas walks down from the canvas and hands the parent's rectangle and clip to each child,
 * while rectOf climbs from one object to its canvas and computes the rectangles back down that
 * chain. Both rely on childRect and on LayoutGroup::place, so a change in which children count for
 * a slot has to be made in both walks. Nothing is cached; a call lays out anew.
 */
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The translation of `o` passes through this linear part before this translation is added: scale 2
// with tx 10, after a plain shift of 5, gives tx = 2 * 5 + 10 = 20.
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
  // From p = R (p' - t) the inverse's translation is -R t, so it needs the inverted linear part
  // computed above.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

// Compares in the widget's own frame, so a rotated widget is hit on its real shape and not on its
// upright bounds. Points on the edges count as inside.
bool UiRect::contains(const Vector2& p) const {
  Vector2 l = toLocal(p);
  return l.x >= x && l.x <= x + width && l.y >= y && l.y <= y + height;
}

Vector2 UiRect::corner(int i) const {
  Vector2 local[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
  return toCanvas.apply(local[i & 3]);
}

namespace {

// A place a layout group gives a child: x, y, width, height in the parent's frame.
struct Placed {
  bool on = false;  // the child is laid out by its parent's group
  float x = 0, y = 0, width = 0, height = 0;  // px
};

// The rectangle of `o` inside its parent's rectangle `parent`.
UiRect childRect(const GameObject& o, const UiRect& parent, const Placed& placed = {}) {
  const RectTransform* rt = o.getComponent<RectTransform>();
  const Transform& t = o.transform();
  UiRect r;
  Vector2 pivot{0.5f, 0.5f};
  if (placed.on) {
    if (rt) pivot = rt->pivot;
    r.width = placed.width;
    r.height = placed.height;
    // The group sets slot and size, but anchoredPosition still shifts the child from its slot,
    // which keeps UiMotion's offsets working inside groups.
    r.x = parent.x + placed.x + (rt ? rt->anchoredPosition.x : 0);
    r.y = parent.y + placed.y + (rt ? rt->anchoredPosition.y : 0);
  } else if (rt) {
    // Anchors are fractions of the parent. With a parent at x 0 of width 200, anchors 0 and 1,
    // sizeDelta.x -20, pivot 0.5 and no offset: width = 180, px = 100, x = 100 - 90 = 10. Equal
    // anchors leave sizeDelta as the whole size.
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
  // With y down, the sine signs make a positive angle turn counter-clockwise: at 90 degrees (1, 0)
  // goes to (0, -1), which is up. Scale is applied before rotation.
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

// A child's own size as its rectangle gives it (for rows and columns).
Vector2 ownSize(const GameObject& o, const UiRect& parent) {
  const RectTransform* rt = o.getComponent<RectTransform>();
  if (!rt) return {parent.width, parent.height};
  return {(rt->anchorMax.x - rt->anchorMin.x) * parent.width + rt->sizeDelta.x,
          (rt->anchorMax.y - rt->anchorMin.y) * parent.height + rt->sizeDelta.y};
}

// Uses the bounding box of the four corners, so a rotated mask clips to its upright bounds. If the
// two clips do not meet, min ends up above max and UiClip::contains rejects every point.
UiClip intersect(const UiClip& a, const UiRect& r) {
  UiClip c;
  c.on = true;
  c.minX = c.minY = 1e30f;
  c.maxX = c.maxY = -1e30f;
  for (int i = 0; i < 4; ++i) {
    Vector2 p = r.corner(i);
    c.minX = std::min(c.minX, p.x);
    c.maxX = std::max(c.maxX, p.x);
    c.minY = std::min(c.minY, p.y);
    c.maxY = std::max(c.maxY, p.y);
  }
  if (a.on) {
    c.minX = std::max(c.minX, a.minX);
    c.minY = std::max(c.minY, a.minY);
    c.maxX = std::min(c.maxX, a.maxX);
    c.maxY = std::min(c.maxY, a.maxY);
  }
  return c;
}

// Goes depth first and pushes a child before its subtree, which gives the draw order. `o` itself
// is not pushed, so the canvas's own object is not among the elements.
void collect(GameObject* o, const UiRect& parent, const UiClip& clip, Canvas* canvas, std::vector<UiElement>& out) {
  const LayoutGroup* group = o->getComponent<LayoutGroup>();
  if (group && !group->enabled()) group = nullptr;
  LayoutGroup::Cursor cursor;
  int index = 0;
  for (GameObject* ch : o->children()) {
    if (!ch->activeInHierarchy()) continue;
    if (Canvas* nested = ch->getComponent<Canvas>(); nested && nested->enabled()) continue;  // drawn on its own
    Placed placed;
    if (group) {
      placed.on = true;
      // Children skipped above use up no index, so the group closes the gap they would leave.
      group->place(index++, ownSize(*ch, parent), cursor, placed.x, placed.y, placed.width, placed.height);
    }
    UiRect r = childRect(*ch, parent, placed);
    out.push_back({ch, canvas, r, clip});
    const RectMask* mask = ch->getComponent<RectMask>();
    // A mask clips what lies under it; its own element, pushed above, keeps the clip it came with.
    collect(ch, r, mask && mask->enabled() ? intersect(clip, r) : clip, canvas, out);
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
  collect(canvas.gameObject(), canvasRect(canvas), UiClip{}, &canvas, out);
  return out;
}

// An object that carries a canvas itself gets the canvas's rectangle, as the chain stays empty.
// Unlike canvasesInOrder, this accepts a disabled canvas. `out` is left untouched on false.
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
  // Runs from the outermost object inwards, because each rectangle needs its parent's in `r`.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const GameObject* o = *it;
    Placed placed;
    const GameObject* parent = o->parent();
    const LayoutGroup* group = parent ? parent->getComponent<LayoutGroup>() : nullptr;
    if (group && group->enabled()) {
      // Its place follows from the active siblings before it.
      LayoutGroup::Cursor cursor;
      int index = 0;
      for (GameObject* ch : parent->children()) {
        // `o` keeps its slot even when inactive, so a hidden widget can still be measured.
        if (!ch->activeInHierarchy() && ch != o) continue;
        if (const Canvas* nested = ch->getComponent<Canvas>(); nested && nested->enabled()) continue;
        Placed p;
        p.on = true;
        group->place(index++, ownSize(*ch, r), cursor, p.x, p.y, p.width, p.height);
        if (ch == o) {
          placed = p;
          break;
        }
      }
    }
    r = childRect(*o, r, placed);
  }
  out = r;
  return true;
}

}  // namespace engine
