// A call a widget makes when something happens to it, as a scene sets it up:
// the operation `operation` (declared in reflect) of the component of type
// `component` on `target` (any component with that operation when empty).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

class GameObject;
class Reflector;

struct UiBinding {
  Handle<GameObject> target;   // object whose component is called
  std::string component;       // component type name; "" = the first with the operation
  std::string operation;       // operation name
  std::string argument;        // text handed to an operation that takes one ("3", "true", "#FF0000"); "" = none
  void reflect(Reflector& r);
  // Runs the call; false (and a log line) when the target or the operation is missing.
  bool invoke() const;
};

// Runs each binding of a list.
void invokeAll(const std::vector<UiBinding>& bindings);

}  // namespace engine
