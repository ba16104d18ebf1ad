#include "engine/ui/Canvas.h"

#include <algorithm>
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

namespace {
float g_uiScale = 1;  // the player's UI scale, 0.5..1
}  // namespace

void Canvas::setUiScale(float scale) { g_uiScale = std::isfinite(scale) ? std::clamp(scale, 0.5f, 1.0f) : 1.0f; }
float Canvas::uiScale() { return g_uiScale; }

float Canvas::scaleFactor() const {
  float lw = std::log2(g_screen.x / kReferenceWidth), lh = std::log2(g_screen.y / kReferenceHeight);
  return std::exp2(lw + (lh - lw) * mathf::clamp01(matchWidthOrHeight)) * g_uiScale;
}

Vector2 Canvas::size() const {
  float s = scaleFactor();
  return {g_screen.x / s, g_screen.y / s};
}

}  // namespace engine
