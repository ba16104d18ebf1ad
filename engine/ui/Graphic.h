// Base of the drawn widgets (text and image): a colour and whether the
// widget catches the pointer. Not a component of its own.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Graphic : public Component {
 public:
  // Settings.
  Color color = Color::white();  // tint (alpha fades)
  bool raycastTarget = true;     // the pointer stops at this widget

 protected:
  void reflectGraphic(Reflector& r);
};

}  // namespace engine
