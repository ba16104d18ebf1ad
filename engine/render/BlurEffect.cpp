/*
 * Gives a Reflector the blur's radius and pass count by name.
 */
#include "engine/render/BlurEffect.h"

#include "engine/core/Reflect.h"

namespace engine {

void BlurEffect::reflect(Reflector& r) {
  r.field("radius", radius);
  r.field("iterations", iterations);
}

}  // namespace engine
