/*
 * Computes one child's rectangle per place() call. Rows and columns advance the caller's cursor,
 * so children must be passed in order with the same cursor; a grid cell follows from the index
 * alone.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/core/Reflect.h"

REDLINE_ENUM_NAMES(engine::LayoutDirection, {"Row", 0}, {"Column", 1}, {"Grid", 2})

namespace engine {

void LayoutGroup::reflect(Reflector& r) {
  r.field("direction", direction);
  r.field("padding", padding);
  r.field("spacing", spacing);
  r.field("cellSize", cellSize);
  r.field("columns", columns, Limits::between(1, 1000));
}

void LayoutGroup::place(int index, const Vector2& childSize, Cursor& cursor, float& x, float& y, float& w,
                        float& h) const {
  switch (direction) {
    case LayoutDirection::Grid: {
      // Keeps the modulo and division below from dividing by zero.
      const int cols = std::max(1, columns);
      w = cellSize.x;
      h = cellSize.y;
      // With the default settings, index 3 falls in column 1, row 1: x = 100 + 8 = 108, y = 40 + 8
      // = 48.
      x = padding.x + (index % cols) * (cellSize.x + spacing.x);
      y = padding.y + (index / cols) * (cellSize.y + spacing.y);
      return;
    }
    case LayoutDirection::Row:
      w = childSize.x;
      h = childSize.y;
      x = padding.x + cursor.x;
      y = padding.y;
      cursor.x += w + spacing.x;
      return;
    case LayoutDirection::Column:
      w = childSize.x;
      h = childSize.y;
      x = padding.x;
      y = padding.y + cursor.y;
      cursor.y += h + spacing.y;
      return;
  }
}

}  // namespace engine
