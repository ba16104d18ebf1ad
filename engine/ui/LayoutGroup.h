// Lays out the active children of its widget in a row, a column or a grid,
// in their scene order, instead of their own anchors: from the top-left
// corner inside the padding, each child at its own size (rows and columns)
// or at the cell size (grids), `spacing` apart. A child's offset, rotation
// and scale still apply to the place it is given.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class LayoutDirection : int { Row = 0, Column = 1, Grid = 2 };

class LayoutGroup : public Component {
 public:
  // Settings.
  LayoutDirection direction = LayoutDirection::Column;  // how the children follow each other
  Vector2 padding;               // px kept free at the left and at the top
  Vector2 spacing = {8, 8};      // px between neighbours (x across, y down)
  Vector2 cellSize = {100, 40};  // px, every child's size in a grid
  int columns = 2;               // children per grid row, >= 1

  void reflect(Reflector& r) override;
  // The rectangle (x, y, width, height in the parent's frame, px) of the
  // index-th laid-out child whose own size is `childSize`, given the ones before.
  struct Cursor {
    float x = 0, y = 0;    // px, where the next row or column child goes
    float lineHeight = 0;  // px, tallest child of the current row
  };
  void place(int index, const Vector2& childSize, Cursor& cursor, float& x, float& y, float& w, float& h) const;
};

}  // namespace engine
