// Where a widget sits inside its parent's rectangle, in reference px with y
// down: anchors (fractions of the parent), a pivot, an offset and a size.
// The widget's rotation (about z; positive turns counter-clockwise on screen)
// and scale (x, y) are its object's local transform.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform : public Component {
 public:
  // Settings.
  Vector2 anchorMin = {0.5f, 0.5f};     // 0..1 of the parent, (0, 0) = top left
  Vector2 anchorMax = {0.5f, 0.5f};     // 0..1 of the parent
  Vector2 pivot = {0.5f, 0.5f};         // 0..1 of this rectangle; rotation and scale turn about it
  Vector2 anchoredPosition;             // px from the anchor point to the pivot, x right, y down
  Vector2 sizeDelta = {100, 100};       // px added to the anchors' span (the size when anchors meet)

  void reflect(Reflector& r) override;
};

}  // namespace engine
