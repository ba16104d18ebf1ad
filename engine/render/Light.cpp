/*
 * Lists a light's settings by name for a Reflector.
 */
#include "engine/render/Light.h"

#include "engine/core/Reflect.h"

REDLINE_ENUM_NAMES(engine::LightType, {"Directional", 0}, {"Point", 1}, {"Spot", 2})

namespace engine {

void Light::reflect(Reflector& r) {
  // The member is called type, but its reflected name is lightType.
  r.field("lightType", type);
  r.field("color", color);
  r.field("intensity", intensity);
  r.field("range", range);
  r.field("spotAngle", spotAngle);
  r.field("shadows", shadows);
}

}  // namespace engine
