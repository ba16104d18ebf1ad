// Lays out the widgets of the canvases: each widget's rectangle in reference
// px (y down) with the affine map from its own frame to the canvas, in draw
// order. Used by the renderer, the pointer routing and the slider.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Canvas;
class GameObject;
class World;

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1;  // linear part, columns (a, b) and (c, d)
  float tx = 0, ty = 0;              // px, translation
  Vector2 apply(const Vector2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 operator*(const Affine2& o) const;  // this after o
  Affine2 inverse() const;
};

struct UiRect {
  float x = 0, y = 0;            // px, top-left corner in the widget's frame
  float width = 0, height = 0;   // px
  Affine2 toCanvas;              // widget frame to canvas reference px
  Vector2 toLocal(const Vector2& canvasPoint) const { return toCanvas.inverse().apply(canvasPoint); }
  bool contains(const Vector2& canvasPoint) const;
  // Corners in canvas px: top left, top right, bottom right, bottom left.
  Vector2 corner(int i) const;
};

// Upright bounds on the canvas that a RectMask above a widget clips it to.
struct UiClip {
  bool on = false;                         // some mask clips the widget
  float minX = 0, minY = 0, maxX = 0, maxY = 0;  // px on the canvas
  bool contains(const Vector2& p) const { return !on || (p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY); }
};

struct UiElement {
  GameObject* object = nullptr;  // the widget's object
  Canvas* canvas = nullptr;      // the canvas it belongs to
  UiRect rect;                   // its rectangle
  UiClip clip;                   // the masks' clip over it
  // The pointer at `p` (canvas px) is over the widget's shown part.
  bool hit(const Vector2& p) const { return clip.contains(p) && rect.contains(p); }
};

// Active canvases, lowest sort order first (scene order among equals).
std::vector<Canvas*> canvasesInOrder(World& world);
// The active widgets of one canvas, parents before children (draw order).
std::vector<UiElement> layoutCanvas(Canvas& canvas);
// The rectangle of one object under a canvas; false when it is under none.
bool rectOf(const GameObject& object, UiRect& out);

}  // namespace engine
