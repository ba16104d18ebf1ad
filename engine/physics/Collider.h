// Colliders: shapes on scene objects. A collider belongs to the nearest
// rigid body on its object or its parents; without one it is static.
// The shapes themselves are the subclasses below (one header each).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
struct ColliderImpl;
struct ColliderShape;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  // Settings.
  bool isTrigger = false;   // reports enter/leave, no contact response
  float friction = 0.6f;    // Coulomb friction coefficient, >= 0; two colliders use their mean
  float bounciness = 0;     // restitution 0..1; two colliders use their mean
  Vector3 center;           // m, local offset of the shape

  void reflect(Reflector& r) override;

  // The body this collider moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  void setTrigger(bool on);

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

  ColliderImpl* impl() const { return impl_.get(); }
  // Rebuilds the shape after a size field changed at run time.
  void shapeChanged();

 protected:
  friend struct ColliderImpl;
  friend struct PhysicsWorldImpl;
  friend class PhysicsWorld;
  // Subclasses report their shape; the physics layer builds it.
  enum class Shape { Box, Sphere, Capsule, Mesh, Heightfield };
  virtual Shape shape() const = 0;
  // Builds the Bullet shape for the object's lossy `scale`; `forDynamicBody`
  // asks for a shape a moving body can carry (a mesh becomes its convex hull).
  virtual void buildShape(ColliderShape& out, const Vector3& scale, bool forDynamicBody) const = 0;
  void reflectCommon(Reflector& r);

 private:
  std::unique_ptr<ColliderImpl> impl_;  // the Bullet shape and object
};

}  // namespace engine

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
