#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/RayCast.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {

// Colliders combine their friction and bounciness by the mean (Bullet would multiply).
bool combineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
  const ColliderImpl* a = resolveCollider(w0->getCollisionObject(), index0);
  const ColliderImpl* b = resolveCollider(w1->getCollisionObject(), index1);
  // Friction 1.0 against 0.4 gives 0.7. Negative friction counts as 0 and bounciness is held to
  // 0..1. If either side has no live collider, the values Bullet already put in the point stay.
  if (a && b && a->owner && b->owner) {
    cp.m_combinedFriction = 0.5f * (std::max(a->owner->friction, 0.0f) + std::max(b->owner->friction, 0.0f));
    cp.m_combinedRestitution =
        0.5f * (std::clamp(a->owner->bounciness, 0.0f, 1.0f) + std::clamp(b->owner->bounciness, 0.0f, 1.0f));
  }
  return true;
}

// Ranks how an object can move: 0 without a body, 1 with a kinematic body, 2 with a dynamic one. A
// trigger takes the rank of the body it follows.
int mobility(const ObjectInfo& o) {
  if (!o.body) return 0;
  return o.body->kinematic() ? 1 : 2;
}

// The collider's frame relative to its body's object, from the transforms.
btTransform frameInBody(const ColliderImpl& c, const RigidbodyImpl& b) {
  const Transform& bt = b.owner->transform();
  return toBt(bt.position(), bt.rotation()).inverseTimes(c.worldFrame());
}

// The newest local change between a collider's object and its body's object
// (the body's own excluded): while it stays the same, so does the collider's
// frame in the body, however the body moves.
uint64_t chainVersion(const ColliderImpl& c, const RigidbodyImpl& b) {
  const GameObject* top = b.owner->gameObject();
  uint64_t v = 0;
  for (const GameObject* o = c.owner->gameObject(); o && o != top; o = o->parent())
    v = std::max(v, o->transform().localVersion());
  return v;
}

}  // namespace

// Static and trigger objects name their collider directly. A body's object is a compound, so the
// child index picks the collider; an index out of range, such as -1, falls back to the first
// child, and a body without children gives null.
ColliderImpl* resolveCollider(const btCollisionObject* o, int childIndex) {
  const auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
  if (!info) return nullptr;
  if (info->kind != ObjectKind::Body) return info->collider;
  const auto& children = info->body->children;
  if (children.empty()) return nullptr;
  if (childIndex >= 0 && childIndex < static_cast<int>(children.size())) return children[childIndex];
  return children.front();
}

// --- filter and debug lines -----------------------------------------------------------

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  const auto* a = static_cast<const ObjectInfo*>(o0->getUserPointer());
  const auto* b = static_cast<const ObjectInfo*>(o1->getUserPointer());
  // Objects without our record are judged by Bullet's own group and mask bits.
  if (!a || !b)
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) && (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
  const bool ta = a->kind == ObjectKind::Trigger, tb = b->kind == ObjectKind::Trigger;
  if (ta && tb) return false;
  // A trigger never meets the body it follows. The null test keeps two objects without bodies from
  // counting as the same body.
  if (a->body && a->body == b->body) return false;
  const int ma = mobility(*a), mb = mobility(*b);
  if (ma == 0 && mb == 0) return false;
  // Triggers are let through because they only report: a kinematic body (1) entering a static
  // trigger (0) still reaches the layer test.
  if (ma < 2 && mb < 2 && !ta && !tb) return false;  // nothing here can be pushed
  // Only the first object's row is read, so the matrix has to stay symmetric; setLayerCollision()
  // writes both halves.
  return (layerMasks[a->layer] >> b->layer) & 1u;
}

void DebugLines::drawLine(const btVector3& from, const btVector3& to, const btVector3& color) {
  if (drawLineFn)
    drawLineFn(fromBt(from), fromBt(to),
               Color(static_cast<float>(color.x()), static_cast<float>(color.y()), static_cast<float>(color.z()), 1));
}

void DebugLines::drawContactPoint(const btVector3& p, const btVector3& n, btScalar, int, const btVector3& color) {
  drawLine(p, p + n * 0.2f, color);
}

void DebugLines::reportErrorWarning(const char* text) { log_error(std::string("physics: ") + text); }

// --- the world --------------------------------------------------------------------------

void StepWorld::updateAabbs() {
  BT_PROFILE("updateAabbs");
  for (RigidbodyImpl* b : owner_.bodies) {
    // A kinematic body that code left where it was keeps its boxes (entering
    // the world, changing its colliders or its kind re-adds it with new ones).
    if (b->kinematic() && !b->poseSynced) continue;
    // Bullet's own rule for bodies: asleep ones keep their box.
    if (b->inWorld && b->body && b->body->isActive()) updateBodyAabb(*b->body);
    for (ColliderImpl* t : b->triggers)
      if (t->objectInWorld) updateSingleAabb(t->object.get());
  }
}

// Bullet grows a moving body's box over where its motion will take it in the
// step, for the swept tests it makes of convex bodies. Ours are compounds of
// their colliders, which it never sweeps: the box is where the body is, grown
// by the contact distance as Bullet's, which finds the same contacts (they are
// looked for where the bodies are) without working out the motion again.
void StepWorld::updateBodyAabb(btRigidBody& body) {
  btVector3 lo, hi;
  body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
  const btVector3 reach(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= reach;
  hi += reach;
  // A body flung beyond reason is Bullet's to report and take out.
  if (body.getCollisionShape()->isConvex() || !((hi - lo).length2() < btScalar(1e12))) {
    updateSingleAabb(&body);
    return;
  }
  getBroadphase()->setAabb(body.getBroadphaseHandle(), lo, hi, m_dispatcher1);
}

void StepWorld::predictUnconstraintMotion(btScalar timeStep) {
  // Bullet damps each moving body here and also predicts its pose into its
  // interpolation frame, which only its swept tests of convex bodies read and
  // which the step's integration overwrites: ours are compounds, so only the
  // damping is left.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    body->applyDamping(timeStep);
    if (body->getCollisionShape()->isConvex()) body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

void StepWorld::createPredictiveContacts(btScalar timeStep) {
  // Bullet looks ahead only for convex bodies, and ours are compounds (or
  // empty): each body's motion was worked out here only to be dropped. What
  // is left of the pass is the hit fraction it resets.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getCollisionShape()->isConvex()) {
      btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
      return;
    }
    body->setHitFraction(1.f);
  }
}

void StepWorld::saveKinematicState(btScalar timeStep) {
  // Bullet walks every collision object to find the kinematic bodies and
  // works out each one's velocity from its last two poses, still or not. Ours
  // are listed; one that code left where it was stands still, which it is
  // told once (Bullet's sum for two equal poses gives a small false turn).
  for (RigidbodyImpl* b : owner_.bodies) {
    if (!b->kinematic() || !b->inWorld) continue;
    btRigidBody& body = *b->body;
    if (body.getActivationState() == ISLAND_SLEEPING) continue;
    if (b->poseSynced) {
      b->kinematicStill = false;
      if (!b->turnsKnown) {
        // First reckoning since Bullet's pose was set some other way: Bullet's own, once.
        body.saveKinematicState(timeStep);
        body.getWorldTransform().getBasis().getRotation(b->savedRotation);
        b->posedRotation = b->savedRotation;
        b->turnsKnown = true;
        continue;
      }
      // The turn between the two rotations we gave it, straight from them.
      btQuaternion turn = b->posedRotation * b->savedRotation.inverse();
      if (turn.w() < 0) turn = -turn;
      const btVector3 axis(turn.x(), turn.y(), turn.z());
      const btScalar s = axis.length();
      const btVector3 spin = s > SIMD_EPSILON ? axis * (2 * std::atan2(s, turn.w()) / (s * timeStep)) : btVector3(0, 0, 0);
      const btVector3 speed = (body.getWorldTransform().getOrigin() - body.getInterpolationWorldTransform().getOrigin()) / timeStep;
      body.setLinearVelocity(speed);
      body.setAngularVelocity(spin);
      body.setInterpolationLinearVelocity(speed);
      body.setInterpolationAngularVelocity(spin);
      body.setInterpolationWorldTransform(body.getWorldTransform());
      b->savedRotation = b->posedRotation;
    } else if (!b->kinematicStill) {
      const btVector3 zero(0, 0, 0);
      body.setLinearVelocity(zero);
      body.setAngularVelocity(zero);
      body.setInterpolationLinearVelocity(zero);
      body.setInterpolationAngularVelocity(zero);
      body.setInterpolationWorldTransform(body.getWorldTransform());
      b->kinematicStill = true;
    }
  }
}

PhysicsWorldImpl::PhysicsWorldImpl(World& w)
    : world(w), dispatcher(&config), dynamics(*this, &dispatcher, &broadphase, &solver, &config) {
  std::fill(std::begin(layerMasks), std::end(layerMasks), 0xffffffffu);
  filter.layerMasks = layerMasks;
  dynamics.getPairCache()->setOverlapFilterCallback(&filter);
  dynamics.setGravity(btVector3(0, -9.81f, 0));
  // Static objects are only updated when we move them.
  dynamics.setForceUpdateAllAabbs(false);
  // A moving object's box in the broad phase reaches ahead along its motion by
  // half its size, so a body crossing open space is re-filed in the tree every
  // few steps rather than on every one.
  broadphase.setVelocityPrediction(1.0f);
  gContactAddedCallback = &combineMaterials;
}

// Bodies go before colliders, so removeCollider() finds them already detached. Each loop relies on
// its remove call shortening the list.
PhysicsWorldImpl::~PhysicsWorldImpl() {
  // Components normally leave first; whatever is left is taken out here.
  while (!wheels.empty()) removeWheel(wheels.back());
  while (!bodies.empty()) removeBody(bodies.back(), true);
  while (!colliders.empty()) removeCollider(colliders.back(), false);
}

// Only registers the collider; its shape and Bullet object are made by attach() at the next flush.
// The slot remembers its index so that removal needs no search.
void PhysicsWorldImpl::addCollider(ColliderImpl* c) {
  if (c->registered()) return;
  c->world = this;
  c->slot = colliders.size();
  colliders.push_back(c);
  c->dirty = true;
  dirty = true;
  c->owner->gameObject()->addListener(c);
}

// The flag keeps a collider that moves many times between two steps down to one entry.
void PhysicsWorldImpl::queue(ColliderImpl* c) {
  if (c->queued) return;
  c->queued = true;
  moved.push_back(c);
}

void ColliderImpl::poseChanged() {
  // Colliders of bodies follow their bodies each step; unattached ones are placed when attached.
  if (world && objectInWorld && !body) world->queue(this);
}

// Colliders on bodies are queued too, since syncCollider() refreshes their info.layer even when
// they have no object of their own.
void ColliderImpl::layerChanged() {
  if (world) world->queue(this);
}

// Takes the collider off its body, the ray tree, the Bullet world and the lists here. The built
// shape is kept, so registering again at the same scale can reuse it.
void PhysicsWorldImpl::removeCollider(ColliderImpl* c, bool sendEvents) {
  if (c->world != this) return;
  // Leave events go out while the collider still knows its body.
  contacts.removeCollider(c, sendEvents);
  if (c->world != this) return;  // an event handler took it out already
  if (c->body) {
    RigidbodyImpl* b = c->body;
    // With a body set, an object of its own in the world marks a following trigger; otherwise the
    // collider is a compound child.
    if (c->objectInWorld) b->triggers.erase(std::remove(b->triggers.begin(), b->triggers.end(), c), b->triggers.end());
    else b->removeChild(c);
    c->body = nullptr;
  }
  rayTree.removed(c);
  if (c->objectInWorld) {
    dynamics.removeCollisionObject(c->object.get());
    c->objectInWorld = false;
    ++staticEpoch;
  }
  // The last collider fills the gap: removing slot 1 of 4 moves the one at slot 3 to slot 1. List
  // order is therefore not kept. If the removed collider is the last, the two writes change
  // nothing.
  ColliderImpl* last = colliders.back();
  colliders[c->slot] = last;
  last->slot = c->slot;
  colliders.pop_back();
  if (c->queued) {
    // The queue holds raw pointers, so an entry left behind could be synced after its collider is
    // gone.
    moved.erase(std::remove(moved.begin(), moved.end(), c), moved.end());
    c->queued = false;
  }
  c->stopListening();
  c->world = nullptr;
  c->info.body = nullptr;
}

void PhysicsWorldImpl::addBody(RigidbodyImpl* b) {
  if (b->registered()) return;
  b->enterWorld(*this);
  bodies.push_back(b);
  bodyOrderDirty = true;
  ++generation;
  // Colliders on this object and below it may now belong to this body instead of a higher one or
  // none, so the next flush looks again.
  markSubtreeDirty(b->owner->gameObject());
  dirty = true;
}

void PhysicsWorldImpl::removeBody(RigidbodyImpl* b, bool teardown) {
  if (b->world != this) return;
  // Its colliders find their new owner (another body, or none) at the next flush.
  for (ColliderImpl* c : b->children) {
    c->body = nullptr;
    c->dirty = true;
  }
  for (ColliderImpl* c : b->triggers) {
    // The trigger's own object stays in the Bullet world until attach() replaces it. The pair
    // filter reads info.body meanwhile, so the pointer has to be cleared now.
    c->body = nullptr;
    c->info.body = nullptr;
    c->dirty = true;
  }
  b->leaveWorld();
  bodies.erase(std::remove(bodies.begin(), bodies.end(), b), bodies.end());
  ++generation;
  // While the world is torn down the other objects may already be gone.
  if (!teardown) markSubtreeDirty(b->owner->gameObject());
  dirty = true;
}

void PhysicsWorldImpl::addWheel(WheelCollider* w) {
  if (std::find(wheels.begin(), wheels.end(), w) == wheels.end()) wheels.push_back(w);
}

void PhysicsWorldImpl::removeWheel(WheelCollider* w) { wheels.erase(std::remove(wheels.begin(), wheels.end(), w), wheels.end()); }

// Marks only the colliders; the caller must also set the world's dirty flag or flush() returns at
// once. Colliders under nested bodies are marked as well, and attach() leaves them alone if
// nothing changed for them.
void PhysicsWorldImpl::markSubtreeDirty(GameObject* o) {
  if (!o || o->isDestroyed()) return;
  for (auto& comp : o->components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()))
      if (c->impl()->registered()) c->impl()->dirty = true;
  for (GameObject* ch : o->children()) markSubtreeDirty(ch);
}

// --- attachment ---------------------------------------------------------------------------

void PhysicsWorldImpl::attach(ColliderImpl* c) {
  c->dirty = false;
  Collider& col = *c->owner;
  GameObject* obj = col.gameObject();
  RigidbodyImpl* target = nullptr;
  for (GameObject* o = obj; o && !target; o = o->parent())
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
        if (rb->impl()->world == this) {
          target = rb->impl();
          break;
        }
  const bool trigger = col.isTrigger;
  const bool forBody = target != nullptr;
  const Vector3 scale = col.transform().lossyScale();
  const bool attached = c->objectInWorld || (c->body && !c->builtTrigger);
  const bool rebuild = c->shapeDirty || !(scale == c->builtScale) || forBody != c->builtDynamic || !c->built.shape;
  c->info.layer = obj->layer();
  rayTree.layerChanged(c, c->info.layer);
  if (attached && !rebuild && target == c->body && trigger == c->builtTrigger) return;

  // A collider that stops or starts being a trigger ends its overlaps first.
  if (trigger != c->builtTrigger) contacts.removeCollider(c, true);
  if (c->body) {
    if (c->objectInWorld) c->body->triggers.erase(std::remove(c->body->triggers.begin(), c->body->triggers.end(), c),
                                                  c->body->triggers.end());
    else c->body->removeChild(c);
    c->body = nullptr;
  }
  rayTree.removed(c);
  if (c->objectInWorld) {
    dynamics.removeCollisionObject(c->object.get());
    c->objectInWorld = false;
    ++staticEpoch;
  }
  c->object.reset();
  if (rebuild) {
    c->built = ColliderShape{};
    col.buildShape(c->built, scale, forBody);
    c->builtScale = scale;
    c->builtDynamic = forBody;
    c->shapeDirty = false;
  }
  c->builtTrigger = trigger;
  if (!c->built.shape) return;  // nothing to collide with (a broken mesh, say)

  c->body = target;
  c->info.body = target;
  c->seenChainVersion = ~0ull;
  if (target) {
    c->onBodyObject = obj == target->owner->gameObject();
    c->localInBody = c->onBodyObject ? btTransform(btQuaternion::getIdentity(),
                                                    toBt(Vector3::scale(col.center, scale)))
                                     : frameInBody(*c, *target);
  }
  if (target && !trigger) {
    target->addChild(c);
    return;
  }
  c->info.kind = trigger ? ObjectKind::Trigger : ObjectKind::Static;
  c->object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c->object;
  o.setCollisionShape(c->built.shape.get());
  o.setUserPointer(&c->info);
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= target ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  o.setCollisionFlags(flags);
  o.setFriction(col.friction);
  o.setRestitution(col.bounciness);
  if (target) {
    const Transform& bt = target->owner->transform();
    o.setWorldTransform(toBt(bt.position(), bt.rotation()) * c->localInBody * c->built.offset);
    target->triggers.push_back(c);
  } else {
    o.setWorldTransform(c->worldFrame() * c->built.offset);
  }
  // Static ground sleeps (no work against sleeping bodies); volumes stay awake to keep reporting.
  o.forceActivationState(trigger || target ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  dynamics.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  c->objectInWorld = true;
  ++staticEpoch;
  if (!target) rayTree.added(c);
  c->seenVersion = col.transform().version();
  // Objects added one by one (a track along a line) make a lopsided tree that
  // slows every ray; Bullet moves resting objects to its fixed tree over the
  // next steps, so both trees are rebuilt balanced a few steps later.
  if (!target) rebalanceAt = stepIndex + 3;
}

void PhysicsWorldImpl::flush() {
  if (!dirty) return;
  // Cleared before the work, because attach() can send leave events and a handler may mark
  // something dirty again for the next flush.
  dirty = false;
  if (bodyOrderDirty) {
    bodyOrderDirty = false;
    for (RigidbodyImpl* b : bodies) {
      // Depth counts parent objects, with or without bodies: an object three levels below the root
      // gets 3. Sorting by it lets writeBack() place a parent before a body it carries, and the
      // stable sort keeps the order among equals.
      b->depth = 0;
      b->underBody = false;
      for (GameObject* o = b->owner->gameObject()->parent(); o; o = o->parent()) {
        ++b->depth;
        if (Rigidbody* rb = o->getComponent<Rigidbody>(); rb && rb->impl()->world == this) b->underBody = true;
      }
    }
    std::stable_sort(bodies.begin(), bodies.end(), [](const RigidbodyImpl* a, const RigidbodyImpl* b) { return a->depth < b->depth; });
  }
  // Indexing with the size read each round copes with the list growing while an event handler runs
  // inside attach().
  for (size_t i = 0; i < colliders.size(); ++i)
    if (colliders[i]->dirty) attach(colliders[i]);
  // Masses come after the attachments because they depend on the children each body ends up with.
  for (RigidbodyImpl* b : bodies)
    if (b->massDirty) b->rebuildMass();
}

// --- the step ---------------------------------------------------------------------------------

void PhysicsWorldImpl::syncCollider(ColliderImpl* c) {
  const Collider& col = *c->owner;
  if (col.isTrigger != c->builtTrigger) {
    c->dirty = dirty = true;
    return;
  }
  const int layer = col.gameObject()->layer();
  if (layer != c->info.layer) {
    c->info.layer = layer;
    rayTree.layerChanged(c, layer);
    if (c->objectInWorld) {
      // Re-adding makes the broadphase filter the pairs again.
      dynamics.removeCollisionObject(c->object.get());
      dynamics.addCollisionObject(c->object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      groundChanged(*c);
    }
  }
  if (c->body || !c->objectInWorld) return;
  // Reading the version reads the pose, so the next move is told again.
  const uint64_t v = col.transform().version();
  if (v == c->seenVersion) return;
  c->seenVersion = v;
  if (!(col.transform().lossyScale() == c->builtScale)) {
    c->shapeDirty = c->dirty = dirty = true;
    return;
  }
  c->object->setWorldTransform(c->worldFrame() * c->built.offset);
  dynamics.updateSingleAabb(c->object.get());
  rayTree.added(c);  // its box in the tree is out of date
  groundChanged(*c);
}

void PhysicsWorldImpl::groundChanged(const ColliderImpl& c) {
  // A wheel never stands on a trigger volume, so one that moves (a bobbing
  // pickup, every frame) leaves the wheels' caches as they are.
  if (c.info.kind != ObjectKind::Trigger) ++staticEpoch;
}

void PhysicsWorldImpl::syncMoved() {
  // Index loop: a sync may end with the collider queued again.
  for (size_t i = 0; i < moved.size(); ++i) {
    ColliderImpl* c = moved[i];
    // Cleared before the sync so that a change during it can queue the collider again; that entry
    // is then handled later in this same loop.
    c->queued = false;
    syncCollider(c);
  }
  moved.clear();
}

void PhysicsWorldImpl::syncBodies() {
  for (RigidbodyImpl* b : bodies) {
    b->applySettings();
    btRigidBody& body = *b->body;
    Transform& t = b->owner->transform();
    const int layer = b->owner->gameObject()->layer();
    if (layer != b->info.layer) {
      b->info.layer = layer;
      b->removeFromWorld();
      b->addToWorld();
    }
    bool moved = false;  // Bullet's pose of the body changes in this sync
    const uint64_t v = t.version();
    if (v != b->seenVersion) {
      // Code moved the object: a kinematic body follows, a dynamic one is teleported.
      b->seenVersion = v;
      moved = true;
      const btTransform pose = b->comTransformFor(t.position(), t.rotation(), &b->posedRotation);
      if (b->kinematic()) {
        body.setWorldTransform(pose);
      } else {
        body.setCenterOfMassTransform(pose);
        body.activate(true);
        b->captureTilt();
      }
    }
    if (b->pendingPosition || b->pendingRotation) {
      moved = true;
      Vector3 p;
      Quaternion q;
      b->objectPose(p, q);
      if (b->pendingPosition) p = b->targetPosition;
      if (b->pendingRotation) q = b->targetRotation;
      const btTransform pose = b->comTransformFor(p, q, &b->posedRotation);
      if (b->kinematic()) {
        body.setWorldTransform(pose);  // written to the transform after the step
      } else {
        body.setCenterOfMassTransform(pose);
        body.activate(true);
        if (b->pendingRotation) b->captureTilt();
        b->pendingPosition = b->pendingRotation = false;
      }
    }
    // Colliders on child objects follow their objects' local motion.
    for (size_t i = 0; i < b->children.size(); ++i) {
      ColliderImpl* c = b->children[i];
      if (c->onBodyObject) continue;
      const uint64_t cv = chainVersion(*c, *b);
      if (cv == c->seenChainVersion) continue;
      c->seenChainVersion = cv;
      const btTransform local = frameInBody(*c, *b);
      if (local == c->localInBody) continue;
      c->localInBody = local;
      b->compound->updateChildTransform(static_cast<int>(i), b->childTransform(*c), true);
      moved = true;
    }
    // Volumes that follow the body: placed again when it or they moved (a
    // dynamic body moves itself in every step, so they always are then).
    if (b->triggers.empty()) {
      b->poseSynced = moved;
      continue;
    }
    const bool place = moved || !b->kinematic();
    const btTransform objectFrame =
        body.getWorldTransform() * btTransform(btQuaternion::getIdentity(), -toBt(b->appliedCom));
    for (ColliderImpl* c : b->triggers) {
      bool here = place;
      if (!c->onBodyObject) {
        const uint64_t cv = chainVersion(*c, *b);
        if (cv != c->seenChainVersion) {
          c->seenChainVersion = cv;
          c->localInBody = frameInBody(*c, *b);
          here = moved = true;
        }
      }
      if (here) c->object->setWorldTransform(objectFrame * c->localInBody * c->built.offset);
    }
    b->poseSynced = moved;
  }
}

void PhysicsWorldImpl::writeBack() {
  for (RigidbodyImpl* b : bodies) {
    Transform& t = b->owner->transform();
    if (b->kinematic()) {
      // Without a pending move the transform is the source of a kinematic body's pose, so there is
      // nothing to write.
      if (b->pendingPosition || b->pendingRotation) {
        Vector3 p;
        Quaternion q;
        b->objectPose(p, q);
        t.setPositionAndRotation(p, q);
        b->seenVersion = t.version();
        b->pendingPosition = b->pendingRotation = false;
      }
      continue;
    }
    const bool asleep = !b->body->isActive();
    if (asleep != b->wasAsleep) {
      // A body falling asleep joins the broadphase's fixed tree: the wheels' caches gather again.
      b->wasAsleep = asleep;
      ++staticEpoch;
    }
    // A sleeping body below another body is still written, because the parent's own write may have
    // carried its transform along.
    if (asleep && !b->underBody) continue;
    Vector3 p;
    Quaternion q;
    b->objectPose(p, q);
    t.setPositionAndRotation(p, q);
  }
  // Our own writes (and a parent's moving its children along) are no teleports.
  for (RigidbodyImpl* b : bodies)
    if (!b->kinematic()) b->seenVersion = b->owner->transform().version();
}

void PhysicsWorldImpl::step(float dt) {
  ++stepIndex;
  // This order matters: syncing may mark colliders dirty for flush(), and flush() settles which
  // colliders each body has before syncBodies() walks them.
  syncMoved();
  flush();
  syncBodies();

  // Wheels: contacts first, then sweeps over every wheel's rows, then spin.
  ++wheelPass;
  inWheelPass = true;
  for (WheelCollider* w : wheels) w->prepare(dt);
  for (int i = 0; i < kWheelSweeps; ++i)
    for (WheelCollider* w : wheels) w->solve(dt);
  for (WheelCollider* w : wheels) w->finish(dt);
  inWheelPass = false;

  for (RigidbodyImpl* b : bodies) {
    // Taken after the wheels and before the solver, so the difference to the later velocity is
    // what the Bullet step did.
    b->preStepLinear = b->body->getLinearVelocity();
    b->preStepAngular = b->body->getAngularVelocity();
  }
  // Zero substeps makes Bullet take one step of exactly dt, with no time carried over or
  // interpolated.
  dynamics.stepSimulation(dt, 0, dt);
  // Zero means no rebuild is due. Each newly attached static collider pushes the time on: attached
  // in step 10, the rebuild runs in step 13.
  if (rebalanceAt != 0 && stepIndex >= rebalanceAt) {
    broadphase.optimize();
    rebalanceAt = 0;
  }
  // Transforms are written before the events are dispatched, so handlers see the poses of this
  // step.
  writeBack();
  contacts.scan(dispatcher);
  contacts.dispatch();
}

bool PhysicsWorldImpl::raycast(const btVector3& from, const btVector3& to, uint32_t layerMask, bool hitTriggers,
                               const RigidbodyImpl* ignore, RaycastHit& out) {
  flush();
  RayResult r;
  if (!castRay(*this, from, to, layerMask, hitTriggers, ignore, r) || !r.collider->owner) return false;
  ColliderImpl* c = r.collider;
  out.distance = static_cast<float>(r.fraction * (to - from).length());
  out.point = fromBt(r.point);
  out.normal = fromBt(r.normal);
  out.collider = c->owner;
  out.rigidbody = c->body ? c->body->owner : nullptr;
  out.isTrigger = c->builtTrigger;
  return true;
}

// --- PhysicsWorld ---------------------------------------------------------------------------------

GameObject* RaycastHit::root() const { return collider ? collider->gameObject()->root() : nullptr; }

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<PhysicsWorldImpl>(world)) {}

// Defaulted here, where PhysicsWorldImpl is a complete type, as deleting it through the unique_ptr
// requires.
PhysicsWorld::~PhysicsWorld() = default;

Vector3 PhysicsWorld::gravity() const { return fromBt(impl_->dynamics.getGravity()); }

void PhysicsWorld::setGravity(const Vector3& g) {
  impl_->dynamics.setGravity(toBt(g));
  // Bullet stores gravity per body and its own call passes over sleeping ones, so bodies with
  // gravity on are set here one by one.
  for (RigidbodyImpl* b : impl_->bodies)
    if (b->appliedGravity && b->body) b->body->setGravity(toBt(g));
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float length,
                                                uint32_t layerMask, bool hitTriggers) const {
  const Vector3 dir = direction.normalized();
  // Written as a negated test so that a NaN length is refused along with zero and negative ones.
  // The direction need not be unit length, but a zero one has no answer.
  if (!(length > 0) || dir.sqrMagnitude() == 0) return std::nullopt;
  impl_->syncMoved();
  RaycastHit hit;
  if (!impl_->raycast(toBt(origin), toBt(origin + dir * length), layerMask, hitTriggers, nullptr, hit)) return std::nullopt;
  return hit;
}

void PhysicsWorld::overlapBox(const Vector3& lo, const Vector3& hi, uint32_t layerMask, bool hitTriggers,
                              std::vector<BoxOverlap>& out) const {
  out.clear();
  impl_->syncMoved();
  impl_->flush();
  struct Gather : btBroadphaseAabbCallback {
    uint32_t mask = 0;                       // layers kept
    bool triggers = false;                   // triggers kept
    std::vector<BoxOverlap>* out = nullptr;  // where they go
    void add(const ColliderImpl* c, const btBroadphaseProxy* p) {
      if (!c->owner || !((mask >> c->info.layer) & 1u)) return;
      out->push_back({c->owner, fromBt(p->m_aabbMin), fromBt(p->m_aabbMax)});
    }
    bool process(const btBroadphaseProxy* p) override {
      const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
      const auto* info = o ? static_cast<const ObjectInfo*>(o->getUserPointer()) : nullptr;
      if (!info) return true;
      if (info->kind == ObjectKind::Trigger && !triggers) return true;
      if (info->kind != ObjectKind::Body) {
        if (info->collider) add(info->collider, p);
        return true;
      }
      for (const ColliderImpl* c : info->body->children) add(c, p);
      return true;
    }
  } gather;
  gather.mask = layerMask;
  gather.triggers = hitTriggers;
  gather.out = &out;
  impl_->broadphase.aabbTest(toBt(lo), toBt(hi), gather);
}

void PhysicsWorld::setLayerCollision(int layerA, int layerB, bool collide) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return;
  const uint32_t a = 1u << layerA, b = 1u << layerB;
  if (collide) {
    // Both rows change together, since the filter looks at only one of them. For layers 3 and 5,
    // row 3 gets bit 5 and row 5 gets bit 3.
    impl_->layerMasks[layerA] |= b;
    impl_->layerMasks[layerB] |= a;
  } else {
    impl_->layerMasks[layerA] &= ~b;
    impl_->layerMasks[layerB] &= ~a;
  }
  // Existing pairs are filtered again: every object re-enters the broadphase.
  ++impl_->staticEpoch;
  for (ColliderImpl* c : impl_->colliders)
    if (c->objectInWorld) {
      impl_->dynamics.removeCollisionObject(c->object.get());
      impl_->dynamics.addCollisionObject(c->object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
  for (RigidbodyImpl* b : impl_->bodies)
    if (b->inWorld) {
      b->removeFromWorld();
      b->addToWorld();
    }
}

bool PhysicsWorld::layersCollide(int layerA, int layerB) const {
  // Layers outside 0..31 collide with nothing, and this test also keeps the shift and the array
  // index in range.
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
  return (impl_->layerMasks[layerA] >> layerB) & 1u;
}

void PhysicsWorld::setDebugDrawer(std::function<void(const Vector3&, const Vector3&, const Color&)> drawLine) {
  impl_->debugLines.drawLineFn = std::move(drawLine);
  // Passing an empty function takes the drawer out of Bullet again and so turns debug drawing off.
  // The member is tested because the argument has been moved from.
  impl_->dynamics.setDebugDrawer(impl_->debugLines.drawLineFn ? &impl_->debugLines : nullptr);
}

void PhysicsWorld::debugDraw() {
  if (!impl_->debugLines.drawLineFn) return;
  // Attaches waiting colliders first, so ones added since the last step are drawn too.
  impl_->flush();
  impl_->dynamics.debugDrawWorld();
  for (WheelCollider* w : impl_->wheels) w->debugDraw(impl_->debugLines.drawLineFn);
}

void PhysicsWorld::physicsStep(float dt) { impl_->step(dt); }

void PhysicsWorld::sceneUnloading() {}

}  // namespace engine
