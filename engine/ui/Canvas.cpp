/*
 * Keeps one screen size shared by all canvases and derives each canvas's scale and reference size
 * from it.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Reflect.h"

namespace engine {

namespace {
Vector2 g_screen{Canvas::kReferenceWidth, Canvas::kReferenceHeight};  // px
}

void Canvas::reflect(Reflector& r) {
  r.field("sortOrder", sortOrder);
  r.field("matchWidthOrHeight", matchWidthOrHeight);
  r.field("keyboardFocus", keyboardFocus);
}

void Canvas::setScreenSize(int width, int height) {
  // At least 1 px per side keeps the logarithms in scaleFactor() finite.
  g_screen = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
}

Vector2 Canvas::screenSize() { return g_screen; }

float Canvas::scaleFactor() const {
  // Blends in log space: 2560x720 at 0.5 gives 2^0.5, about 1.41, and a canvas of about 1810x509.
  float lw = std::log2(g_screen.x / kReferenceWidth), lh = std::log2(g_screen.y / kReferenceHeight);
  return std::exp2(lw + (lh - lw) * mathf::clamp01(matchWidthOrHeight));
}

Vector2 Canvas::size() const {
  float s = scaleFactor();
  return {g_screen.x / s, g_screen.y / s};
}

}  // namespace engine
