/*
 * Reflects a sprite's fields, passing a non-negative limit for its size and a fraction limit for
 * its pivot.
 */
#include "engine/render/Sprite.h"

#include "engine/core/Reflect.h"

namespace engine {

void Sprite::reflect(Reflector& r) {
  r.field("texture", texture);
  r.field("width", width, Limits::nonNegative());
  r.field("height", height, Limits::nonNegative());
  r.field("pivot", pivot, Limits::fraction());
}

}  // namespace engine
