/*
 * Turns vertex and triangle lists into a Bullet shape with the scale baked into the points.
 * Colliders built for a body become a convex hull, others a triangle mesh. The mesh reads its
 * points and indices from the ColliderShape being filled, so that record must outlive the shape.
 */
#include "engine/physics/MeshCollider.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

void MeshCollider::reflect(Reflector& r) {
  reflectCommon(r);
  r.field("vertices", vertices);
  r.field("triangles", triangles);
}

void MeshCollider::buildShape(ColliderShape& out, const Vector3& scale, bool forDynamicBody) const {
  const int vertexCount = static_cast<int>(vertices.size());
  bool valid = triangles.size() % 3 == 0 && !triangles.empty();
  for (int i : triangles) valid = valid && i >= 0 && i < vertexCount;
  // Bad or empty index lists leave out.shape null, which PhysicsWorldImpl::attach() takes as
  // nothing to collide with.
  if (!valid) {
    log_error("MeshCollider on " + gameObject()->path() +
              ": needs three vertex indices per triangle, each below the vertex count " + std::to_string(vertexCount));
    return;
  }
  out.vertices.resize(vertices.size() * 3);
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vector3 v = Vector3::scale(vertices[i], scale);
    out.vertices[i * 3 + 0] = v.x;
    out.vertices[i * 3 + 1] = v.y;
    out.vertices[i * 3 + 2] = v.z;
    lo.setMin(toBt(v));
    hi.setMax(toBt(v));
  }
  const btVector3 extent = hi - lo;
  // Bounding box volume with each side at least 0.01 m, so a flat 10 x 0 x 4 m mesh still counts
  // as 0.4 m^3.
  out.volume = static_cast<float>(std::max<btScalar>(extent.x(), 0.01f) * std::max<btScalar>(extent.y(), 0.01f) *
                                  std::max<btScalar>(extent.z(), 0.01f));
  if (forDynamicBody) {
    auto hull = std::make_unique<Padded<btConvexHullShape>>(out.vertices.data(), vertexCount, 3 * sizeof(btScalar));
    hull->optimizeConvexHull();
    out.shape = std::move(hull);
    return;
  }
  out.indices = triangles;
  // The view keeps raw pointers into both vectors; resizing either would leave it dangling.
  auto view = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(triangles.size() / 3), out.indices.data(),
                                                           3 * static_cast<int>(sizeof(int)), vertexCount,
                                                           out.vertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
  out.shape = std::make_unique<Padded<btBvhTriangleMeshShape>>(view.get(), true);
  out.mesh = std::move(view);
}

}  // namespace engine
