/*
 * Registers the settings Image and Text share; both call it from their own reflect().
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Reflect.h"

namespace engine {

void Graphic::reflectGraphic(Reflector& r) {
  r.field("color", color);
  r.field("raycastTarget", raycastTarget);
}

}  // namespace engine
