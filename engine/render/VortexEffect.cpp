/*
 * Hands the three vortex settings to a Reflector under fixed names.
 */
#include "engine/render/VortexEffect.h"

#include "engine/core/Reflect.h"

namespace engine {

void VortexEffect::reflect(Reflector& r) {
  r.field("angle", angle);
  r.field("center", center);
  r.field("radius", radius);
}

}  // namespace engine
