#include "engine/physics/RayCast.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/StaticRayTree.h"

namespace engine {

namespace {

// Bullet's own test of one shape, keeping only hits closer than `limit`.
struct ShapeHit : btCollisionWorld::ClosestRayResultCallback {
  ShapeHit(const btVector3& from, const btVector3& to, btScalar limit) : ClosestRayResultCallback(from, to) {
    // Bullet's default convex ray test is off by centimetres on big shapes; GJK is exact.
    m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    m_closestHitFraction = limit;
  }
};

struct Caster : btBroadphaseRayCallback {
  Caster(const btVector3& f, const btVector3& t, uint32_t m, bool triggers, const RigidbodyImpl* skip)
      : from(f), to(t), delta(t - f), mask(m), hitTriggers(triggers), ignore(skip) {
    const btVector3 dir = delta.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(delta);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    return processObject(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  bool processObject(const btCollisionObject* constObject) {
    auto* o = const_cast<btCollisionObject*>(constObject);  // Bullet's per-shape test takes it so; it is only read
    const auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
    if (!info) return true;
    if (stamp) {
      // Each object once per ray, whether it came from the cache or the tree.
      if (info->rayStamp == stamp) return true;
      info->rayStamp = stamp;
    }
    if (info->kind == ObjectKind::Trigger && !hitTriggers) return true;
    if (ignore && info->body == ignore) return true;
    if (info->kind != ObjectKind::Body) {
      if ((mask >> info->layer) & 1u) test(o, info->collider, o->getCollisionShape(), o->getWorldTransform());
      return true;
    }
    const RigidbodyImpl& b = *info->body;
    if (!b.compound || b.children.empty()) return true;
    for (int i = 0; i < static_cast<int>(b.children.size()); ++i) {
      ColliderImpl* c = b.children[i];
      if (!((mask >> c->info.layer) & 1u)) continue;
      test(o, c, b.compound->getChildShape(i), o->getWorldTransform() * b.compound->getChildTransform(i));
    }
    return true;
  }

  void test(btCollisionObject* o, ColliderImpl* c, const btCollisionShape* shape, const btTransform& t) {
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      box(c, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t);
      return;
    }
    ShapeHit hit(from, to, best.fraction);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), o, shape, t, hit);
    if (!hit.hasHit() || hit.m_closestHitFraction >= best.fraction) return;
    record(c, hit.m_closestHitFraction, hit.m_hitNormalWorld);
  }

  // One triangle, either face (as Bullet's mesh ray test): where the ray
  // crosses its plane inside its edges, by barycentric coordinates with a
  // hair of slack so that a ray down a shared edge meets one of the two.
  void triangle(const CachedTriangle& t) {
    const btScalar across = delta.dot(t.n);
    if (across * across <= 1e-14f * delta.length2() * t.n.length2()) return;  // along the plane
    const btVector3 p = delta.cross(t.ac);
    const btScalar inv = 1 / t.ab.dot(p);
    const btVector3 s = from - t.a;
    const btScalar u = s.dot(p) * inv;
    constexpr btScalar kSlack = 1e-5f;
    if (u < -kSlack || u > 1 + kSlack) return;
    const btVector3 q = s.cross(t.ab);
    const btScalar v = delta.dot(q) * inv;
    if (v < -kSlack || u + v > 1 + kSlack) return;
    const btScalar fraction = t.ac.dot(q) * inv;
    if (fraction < 0 || fraction >= best.fraction) return;
    record(t.collider, fraction, t.n);
  }

  // Slabs: the latest entry over the three axis pairs of faces.
  void box(ColliderImpl* c, const btVector3& half, const btTransform& t) {
    const btMatrix3x3& basis = t.getBasis();
    const btVector3 o = (from - t.getOrigin()) * basis;  // v * M = M^T v
    const btVector3 d = delta * basis;
    btScalar enter = 0, leave = best.fraction;
    int axis = -1;
    btScalar side = 0;
    for (int a = 0; a < 3; ++a) {
      if (btFabs(d[a]) < SIMD_EPSILON) {
        if (btFabs(o[a]) > half[a]) return;
        continue;
      }
      const btScalar inv = 1 / d[a];
      btScalar near = (-half[a] - o[a]) * inv, far = (half[a] - o[a]) * inv;
      btScalar faceSide = -1;
      if (near > far) {
        btSwap(near, far);
        faceSide = 1;
      }
      if (near > enter) {
        enter = near;
        axis = a;
        side = faceSide;
      }
      if (far < leave) leave = far;
      if (enter > leave) return;
    }
    if (axis < 0 || enter >= best.fraction) return;  // starts inside, or farther than the best
    btVector3 n(0, 0, 0);
    n[axis] = side;
    record(c, enter, basis * n);
  }

  void record(ColliderImpl* c, btScalar fraction, const btVector3& normal) {
    best.collider = c;
    best.fraction = fraction;
    best.point = from + delta * fraction;
    btVector3 n = normal;
    if (n.fuzzyZero()) n = -delta;
    n.normalize();
    if (n.dot(delta) > 0) n = -n;
    best.normal = n;
  }

  btVector3 from, to, delta;            // m, the ray
  uint32_t mask;                        // layers that may be hit
  bool hitTriggers;                     // trigger volumes count
  const RigidbodyImpl* ignore;          // body passed through
  uint64_t stamp = 0;                   // when not 0, objects already tested under it are passed through
  RayResult best;                       // closest so far
};

// Keeps the triangles of one static mesh or terrain that reach into a world box.
struct TriangleGatherer : btTriangleCallback {
  const btTransform* pose = nullptr;          // the shape's world pose
  ColliderImpl* collider = nullptr;           // whose triangles they are
  btVector3 lo{0, 0, 0}, hi{0, 0, 0};         // m, the world box
  std::vector<CachedTriangle>* out = nullptr;  // where they go
  void processTriangle(btVector3* v, int, int) override {
    const btVector3 a = (*pose)(v[0]), b = (*pose)(v[1]), c = (*pose)(v[2]);
    btVector3 tlo = a, thi = a;
    tlo.setMin(b);
    tlo.setMin(c);
    thi.setMax(b);
    thi.setMax(c);
    if (tlo.x() > hi.x() || thi.x() < lo.x() || tlo.y() > hi.y() || thi.y() < lo.y() || tlo.z() > hi.z() ||
        thi.z() < lo.z())
      return;
    const btVector3 ab = b - a, ac = c - a, n = ab.cross(ac);
    if (n.length2() <= SIMD_EPSILON * SIMD_EPSILON) return;  // no area to meet
    out->push_back({a, ab, ac, n, tlo, thi, collider});
  }
};

// Gathers the static colliders and bodies whose boxes meet a volume; static
// meshes and terrain by their triangles in the volume.
struct GroundGatherer : btDbvt::ICollide {
  GroundCache* cache = nullptr;  // where they go
  void Process(const btDbvtNode* leaf) override {
    auto* proxy = static_cast<btDbvtProxy*>(leaf->data);
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
    if (!info || info->kind == ObjectKind::Trigger) return;
    const btCollisionShape* shape = o->getCollisionShape();
    if (info->kind != ObjectKind::Static || !shape->isConcave()) {
      cache->resting.push_back(o);
      return;
    }
    cache->surfaces.push_back(o);
    // The world box in the shape's own frame, as a box around the turned box.
    const btTransform& pose = o->getWorldTransform();
    const btVector3 centre = (cache->lo + cache->hi) * 0.5f, half = (cache->hi - cache->lo) * 0.5f;
    const btMatrix3x3 toLocal = pose.getBasis().transpose();
    const btVector3 localCentre = toLocal * (centre - pose.getOrigin());
    const btMatrix3x3 a = toLocal.absolute();
    const btVector3 localHalf(a[0].dot(half), a[1].dot(half), a[2].dot(half));
    TriangleGatherer triangles;
    triangles.pose = &pose;
    triangles.collider = info->collider;
    triangles.lo = cache->lo;
    triangles.hi = cache->hi;
    triangles.out = &cache->triangles;
    static_cast<const btConcaveShape*>(shape)->processAllTriangles(&triangles, localCentre - localHalf,
                                                                    localCentre + localHalf);
  }
};

// Hands the leaves a tree walk meets to the caster.
struct LeafToCaster : btDbvt::ICollide {
  Caster* caster = nullptr;  // where the leaves go
  void Process(const btDbvtNode* leaf) override { caster->process(static_cast<const btBroadphaseProxy*>(leaf->data)); }
};

uint64_t g_wheelRayStamp = 0;  // the last wheel ray's stamp

constexpr btScalar kGroundCacheMargin = 1.5f;  // m the cached box reaches beyond the ray's
constexpr btScalar kGroundCacheLead = 8;      // rays' worth of the wheel's last move the box reaches ahead
constexpr btScalar kGroundCacheLeadMax = 6;   // m, the most it reaches ahead

bool boxesMeet(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1, const btVector3& hi1) {
  return lo0.x() <= hi1.x() && hi0.x() >= lo1.x() && lo0.y() <= hi1.y() && hi0.y() >= lo1.y() &&
         lo0.z() <= hi1.z() && hi0.z() >= lo1.z();
}

}  // namespace

bool castWheelRay(btDbvtBroadphase& broadphase, uint64_t staticEpoch, GroundCache& cache, const btVector3& from,
                  const btVector3& to, uint32_t layerMask, const RigidbodyImpl* ignore, RayResult& out) {
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  const bool inside = lo.x() >= cache.lo.x() && lo.y() >= cache.lo.y() && lo.z() >= cache.lo.z() &&
                      hi.x() <= cache.hi.x() && hi.y() <= cache.hi.y() && hi.z() <= cache.hi.z();
  if (cache.epoch != staticEpoch || !inside) {
    const btVector3 margin(kGroundCacheMargin, kGroundCacheMargin, kGroundCacheMargin);
    cache.lo = lo - margin;
    cache.hi = hi + margin;
    // A moving wheel leaves the box ahead: it reaches further that way, so a
    // fast bike gathers every few metres instead of every metre and a half.
    if (cache.hasLast) {
      btVector3 ahead = (from - cache.lastFrom) * kGroundCacheLead;
      if (ahead.length2() > kGroundCacheLeadMax * kGroundCacheLeadMax) ahead *= kGroundCacheLeadMax / ahead.length();
      cache.lo.setMin(cache.lo + ahead);
      cache.hi.setMax(cache.hi + ahead);
    }
    cache.epoch = staticEpoch;
    cache.resting.clear();
    cache.surfaces.clear();
    cache.triangles.clear();
    GroundGatherer gather;
    gather.cache = &cache;
    const btDbvtVolume volume = btDbvtVolume::FromMM(cache.lo, cache.hi);
    for (btDbvt& tree : broadphase.m_sets)
      if (tree.m_root) tree.collideTVNoStackAlloc(tree.m_root, volume, cache.stack, gather);
  }
  cache.lastFrom = from;
  cache.hasLast = true;
  Caster caster(from, to, layerMask, false, ignore);
  caster.stamp = ++g_wheelRayStamp;
  for (btCollisionObject* o : cache.resting) {
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    if (p && boxesMeet(lo, hi, p->m_aabbMin, p->m_aabbMax)) caster.process(p);
  }
  // The cached surfaces are tested here only, not again if the dynamic tree holds them.
  for (btCollisionObject* o : cache.surfaces) static_cast<const ObjectInfo*>(o->getUserPointer())->rayStamp = caster.stamp;
  for (const CachedTriangle& t : cache.triangles)
    if (boxesMeet(lo, hi, t.lo, t.hi) && ((layerMask >> t.collider->info.layer) & 1u)) caster.triangle(t);
  // Everything that moved lately is in the dynamic tree; the fixed tree holds
  // only what was resting when the cache was gathered.
  btDbvt& moving = broadphase.m_sets[0];
  if (moving.m_root) {
    LeafToCaster leaves;
    leaves.caster = &caster;
    moving.rayTestInternal(moving.m_root, from, to, caster.m_rayDirectionInverse, caster.m_signs, caster.m_lambda_max,
                           btVector3(0, 0, 0), btVector3(0, 0, 0), cache.stack, leaves);
  }
  if (!caster.best.collider) return false;
  out = caster.best;
  return true;
}

bool castRayThroughBroadphase(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                              uint32_t layerMask, bool hitTriggers, const RigidbodyImpl* ignore, RayResult& out) {
  if ((to - from).length2() <= SIMD_EPSILON) return false;
  Caster caster(from, to, layerMask, hitTriggers, ignore);
  broadphase.rayTest(from, to, caster);
  if (!caster.best.collider) return false;
  out = caster.best;
  return true;
}

bool castRay(PhysicsWorldImpl& world, const btVector3& from, const btVector3& to, uint32_t layerMask,
             bool hitTriggers, const RigidbodyImpl* ignore, RayResult& out) {
  if ((to - from).length2() <= SIMD_EPSILON) return false;
  Caster caster(from, to, layerMask, hitTriggers, ignore);
  struct ToCaster : StaticRayTree::Visitor {
    Caster* caster = nullptr;  // where the colliders go
    void visit(const btCollisionObject* o) override { caster->processObject(o); }
    void visitBox(ColliderImpl* c, const btVector3& half, const btTransform& pose) override {
      caster->box(c, half, pose);
    }
    float limit() const override { return static_cast<float>(caster->best.fraction); }
  } toCaster;
  toCaster.caster = &caster;
  world.rayTree.cast(from, caster.delta, layerMask, hitTriggers, toCaster);
  // Bodies, and the volumes that follow them, are few: each one's box is tested.
  btVector3 inv;
  for (int a = 0; a < 3; ++a) inv[a] = caster.delta[a] == 0 ? BT_LARGE_FLOAT : 1 / caster.delta[a];
  auto meets = [&](const btBroadphaseProxy* p) {
    btScalar enter = 0, leave = caster.best.fraction;
    for (int a = 0; a < 3; ++a) {
      btScalar t0 = (p->m_aabbMin[a] - from[a]) * inv[a], t1 = (p->m_aabbMax[a] - from[a]) * inv[a];
      if (t0 > t1) btSwap(t0, t1);
      enter = btMax(enter, t0);
      leave = btMin(leave, t1);
      if (enter > leave) return false;
    }
    return true;
  };
  for (RigidbodyImpl* b : world.bodies) {
    if (b->inWorld && b->body)
      if (const btBroadphaseProxy* p = b->body->getBroadphaseHandle(); p && meets(p)) caster.process(p);
    for (ColliderImpl* t : b->triggers)
      if (t->objectInWorld)
        if (const btBroadphaseProxy* p = t->object->getBroadphaseHandle(); p && meets(p)) caster.process(p);
  }
  if (!caster.best.collider) return false;
  out = caster.best;
  return true;
}

}  // namespace engine
