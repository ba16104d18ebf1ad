// What the physics layer reports to the trigger and hit hooks.
#pragma once

#include <string>

#include "engine/core/Math.h"

namespace engine {

class Component;
class GameObject;

// Another collider entered or left this object's trigger volume (or this
// object's collider entered another's trigger).
struct TriggerInfo {
  Component* other = nullptr;         // the other collider component
  GameObject* otherObject = nullptr;  // the other collider's object
  std::string otherTag;               // the other object's tag
};

// This body started touching another.
struct HitInfo {
  Component* other = nullptr;         // the other collider component
  GameObject* otherObject = nullptr;  // the other collider's object
  std::string otherTag;               // the other object's tag
  Vector3 point;                      // m, world contact point
  Vector3 normal;                     // unit, world contact normal pointing towards this body
  Vector3 relativeVelocity;           // m/s, velocity of this body relative to the other
};

}  // namespace engine
