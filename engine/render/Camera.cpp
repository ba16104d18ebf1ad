/*
 * Lists a camera's lens, clearing, draw order and viewport settings by name for a Reflector.
 */
#include "engine/render/Camera.h"

#include "engine/core/Reflect.h"

// The numbers here must stay equal to the CameraClear values in the header.
REDLINE_ENUM_NAMES(engine::CameraClear, {"Sky", 0}, {"SolidColor", 1}, {"DepthOnly", 2}, {"Nothing", 3})

namespace engine {

void Camera::reflect(Reflector& r) {
  r.field("fieldOfView", fieldOfView);
  r.field("nearClip", nearClip);
  r.field("farClip", farClip);
  r.field("clearFlags", clearFlags);
  r.field("backgroundColor", backgroundColor);
  r.field("depth", depth);
  r.field("viewportX", viewportX);
  r.field("viewportY", viewportY);
  r.field("viewportWidth", viewportWidth);
  r.field("viewportHeight", viewportHeight);
}

}  // namespace engine
