// Colliders: shapes on scene objects. A collider belongs to the nearest
// rigid body on its object or its parents; without one it is static.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
struct ColliderImpl;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  // Settings.
  bool isTrigger = false;   // reports enter/leave, no contact response
  float friction = 0.6f;    // Coulomb friction coefficient, >= 0
  float bounciness = 0;     // restitution 0..1
  Vector3 center;           // m, local offset of the shape

  void reflect(Reflector& r) override;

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
  friend class PhysicsWorld;
  // Subclasses report their shape; the physics layer builds it.
  enum class Shape { Box, Sphere, Capsule, Mesh, Heightfield };
  virtual Shape shape() const = 0;
  void reflectCommon(Reflector& r);

 private:
  std::unique_ptr<ColliderImpl> impl_;  // the Bullet shape and object
};

class BoxCollider : public Collider {
 public:
  Vector3 size = Vector3::one();  // m, full extents along the local axes
  void reflect(Reflector& r) override;
 protected:
  Shape shape() const override { return Shape::Box; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // m
  void reflect(Reflector& r) override;
 protected:
  Shape shape() const override { return Shape::Sphere; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // m
  float height = 2;     // m, end to end including the caps
  int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z
  void reflect(Reflector& r) override;
 protected:
  Shape shape() const override { return Shape::Capsule; }
};

// A static triangle mesh (track pieces, ramps).
class MeshCollider : public Collider {
 public:
  std::vector<Vector3> vertices;  // m, local
  std::vector<int> triangles;     // vertex indices, three per triangle, clockwise seen from the front
  void reflect(Reflector& r) override;
 protected:
  Shape shape() const override { return Shape::Mesh; }
};

// Heightfield terrain: a grid of heights centred on the object.
class TerrainCollider : public Collider {
 public:
  int columns = 2;              // samples along x, >= 2
  int rows = 2;                 // samples along z, >= 2
  float cellSize = 1;           // m between samples
  std::vector<float> heights;   // m, rows * columns, row-major (z outer, x inner)
  void reflect(Reflector& r) override;
 protected:
  Shape shape() const override { return Shape::Heightfield; }
};

}  // namespace engine
