/*
 * Lists the four colour settings by name for a Reflector; no pixels are touched here.
 */
#include "engine/render/ColorCorrectionEffect.h"

#include "engine/core/Reflect.h"

namespace engine {

void ColorCorrectionEffect::reflect(Reflector& r) {
  r.field("saturation", saturation);
  r.field("contrast", contrast);
  r.field("brightness", brightness);
  r.field("tint", tint);
}

}  // namespace engine
