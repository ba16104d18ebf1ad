/*
 * Ties each component's name in scene files to its C++ type in the shared registry, so the strings
 * must stay as they are for existing scenes to load.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

void registerPhysicsComponents() {
  auto& r = ComponentRegistry::instance();
  r.add<Rigidbody>("Rigidbody");
  r.add<BoxCollider>("BoxCollider");
  r.add<SphereCollider>("SphereCollider");
  r.add<CapsuleCollider>("CapsuleCollider");
  r.add<MeshCollider>("MeshCollider");
  r.add<TerrainCollider>("TerrainCollider");
  r.add<WheelCollider>("WheelCollider");
}

}  // namespace engine
