/*
 * Makes Animator and KeyframeMotion known to the component registry under the type names passed
 * here as strings.
 */
#include "engine/anim/AnimComponents.h"

#include "engine/anim/Animator.h"
#include "engine/anim/KeyframeMotion.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {

void registerAnimComponents() {
  ComponentRegistry::instance().add<Animator>("Animator");
  ComponentRegistry::instance().add<KeyframeMotion>("KeyframeMotion");
}

}  // namespace engine
