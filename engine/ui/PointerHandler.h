// Components that want the pointer's events on their widget (for example
// the on-screen hold buttons of the bike) derive from this as well as from
// Component. Events reach the top-most widget under the pointer and bubble up
// to the nearest object with a handler.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct PointerEvent {
  Vector2 position;  // reference px, y down
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  // Down and up on the same widget.
  virtual void onPointerClick(const PointerEvent&) {}
  // The pointer moved while held after going down on this widget.
  virtual void onPointerDrag(const PointerEvent&) {}
};

}  // namespace engine
