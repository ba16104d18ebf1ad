#include "engine/ui/Image.h"

#include "engine/core/Reflect.h"

REDLINE_ENUM_NAMES(engine::FillMethod, {"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial360", 3})

namespace engine {

void Image::reflect(Reflector& r) {
  reflectGraphic(r);
  r.field("sprite", sprite);
  r.field("fillMethod", fillMethod);
  r.field("fillAmount", fillAmount);
  r.field("fillReversed", fillReversed);
  r.field("cornerRadius", cornerRadius, Limits::nonNegative());
  r.field("shadow", shadow, Limits::nonNegative());
}

}  // namespace engine
