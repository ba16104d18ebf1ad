#include "engine/render/ColorSpace.h"

#include <algorithm>
#include <cmath>

namespace engine {

float srgbToLinear(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

Color toLinear(const Color& c) { return {srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b), c.a}; }

float luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

float toneMap(float v) {
  v = std::max(v, 0.0f);
  if (v <= kToneKnee) return v;
  const float room = 1.0f - kToneKnee;
  return kToneKnee + room * (1.0f - std::exp(-(v - kToneKnee) / room));
}

}  // namespace engine
