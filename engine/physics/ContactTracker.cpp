/*
 * Compares the collider pairs in contact after a step with those remembered from the step before,
 * and reports the differences. scan() reduces the contact points to one candidate per pair, merges
 * them with the old list and queues events; dispatch() later runs the hooks. Pairs are keyed by
 * address and kept sorted, which both the merge and the binary search in find() need. The
 * announced flag ties the two phases together: delivery sets it, and a leave is sent only for a
 * trigger pair that has it. removeCollider() bypasses the queue and ends pairs at once.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>
#include <tuple>

#include "engine/core/Events.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// A contact closer than this starts a touch; once touching, any point Bullet
// keeps (up to its breaking distance) keeps it, so resting bodies do not flicker.
constexpr btScalar kTouchDistance = 0.005f;  // m

// One ordering for pairs and candidates, so that the two lists can be merged against each other.
template <class A, class B>
bool keyLess(const A& x, const B& y) {
  return std::tie(x.a, x.b) < std::tie(y.a, y.b);
}

// Uses the velocities saved before the step, because the solver has already changed the current
// ones in response to the contact. The spin adds w x r, with r taken from the centre of mass: 2
// rad/s about z at r = (1, 0, 0) adds (0, 2, 0) m/s. Whatever is not a body counts as standing
// still.
btVector3 preStepVelocityAt(const btCollisionObject* o, const btVector3& point) {
  const auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
  if (!info || info->kind != ObjectKind::Body || !info->body->body) return btVector3(0, 0, 0);
  const RigidbodyImpl& b = *info->body;
  return b.preStepLinear + b.preStepAngular.cross(point - b.body->getCenterOfMassPosition());
}

GameObject* bodyObject(const Collider* c) {
  const ColliderImpl* impl = c->impl();
  return impl->body && impl->body->owner ? impl->body->owner->gameObject() : nullptr;
}

}  // namespace

ContactTracker::ContactTracker() {
  pairs_.reserve(64);
  next_.reserve(64);
  candidates_.reserve(256);
  events_.reserve(32);
  delivering_.reserve(32);
}

void ContactTracker::scan(btDispatcher& dispatcher) {
  candidates_.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const auto* i0 = static_cast<const ObjectInfo*>(o0->getUserPointer());
    const auto* i1 = static_cast<const ObjectInfo*>(o1->getUserPointer());
    if (!i0 || !i1) continue;
    const bool trigger = i0->kind == ObjectKind::Trigger || i1->kind == ObjectKind::Trigger;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      // The collider is looked up for each point, so one manifold can supply points for several
      // pairs.
      ColliderImpl* c0 = resolveCollider(o0, p.m_index0);
      ColliderImpl* c1 = resolveCollider(o1, p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const btScalar d = p.getDistance();
      Candidate c;
      c.trigger = trigger;
      // A trigger needs real overlap, while solid colliders touch slightly earlier: at d = 0.003 a
      // solid pair touches and a trigger pair does not. Points that fail the test still become
      // candidates, since they can keep an existing pair alive.
      c.touching = trigger ? d < 0 : d < kTouchDistance;
      c.depth = static_cast<float>(d);
      const btVector3 point = p.getPositionWorldOnB();
      btVector3 normal = p.m_normalWorldOnB;  // from body 1 towards body 0
      btVector3 rel = preStepVelocityAt(o0, point) - preStepVelocityAt(o1, point);
      // Ordering by address gives a pair the same key whichever body Bullet lists first. When the
      // sides swap, the normal and the velocity must change sign too, to stay "from b towards a"
      // and "a relative to b".
      if (c0 < c1) {
        c.a = c0;
        c.b = c1;
      } else {
        c.a = c1;
        c.b = c0;
        normal = -normal;
        rel = -rel;
      }
      c.point = fromBt(point);
      c.normalOnB = fromBt(normal);
      c.velocityAB = fromBt(rel);
      candidates_.push_back(c);
    }
  }

  // One candidate per pair: touching if any point is, data from the deepest point.
  std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& x, const Candidate& y) { return keyLess(x, y); });
  // Sorting has put equal keys side by side, so the list is compacted in place. Solid points at
  // 0.008 and 0.002 m merge into one touching candidate with the data of the second.
  size_t merged = 0;
  for (size_t i = 0; i < candidates_.size(); ++i) {
    if (merged > 0 && candidates_[merged - 1].a == candidates_[i].a && candidates_[merged - 1].b == candidates_[i].b) {
      Candidate& m = candidates_[merged - 1];
      const bool touching = m.touching || candidates_[i].touching;
      if (candidates_[i].depth < m.depth) m = candidates_[i];
      m.touching = touching;
    } else {
      candidates_[merged++] = candidates_[i];
    }
  }
  candidates_.resize(merged);

  // Walk the old and the new lists together.
  next_.clear();
  size_t j = 0;
  // Solid pairs end silently, as does a trigger pair whose enter was never delivered.
  auto ended = [this](const Pair& p) {
    if (!p.trigger || !p.announced) return;
    Event e;
    e.type = EventType::Leave;
    e.a = p.a;
    e.b = p.b;
    e.aIsTrigger = p.a->isTrigger();
    e.ca = p.a->owner;
    e.cb = p.b->owner;
    events_.push_back(std::move(e));
  };
  // Both lists are sorted, so one pass is enough. With old pairs {1, 3} and touching candidates
  // {2, 3}, pair 1 ends, pair 2 starts and pair 3 carries over.
  for (const Candidate& c : candidates_) {
    while (j < pairs_.size() && keyLess(pairs_[j], c)) ended(pairs_[j++]);
    if (j < pairs_.size() && pairs_[j].a == c.a && pairs_[j].b == c.b) {
      // Copied whole, so announced survives and no second event is queued. The touching flag is
      // deliberately not consulted here.
      next_.push_back(pairs_[j++]);
      continue;
    }
    // A new pair that is not close enough is not remembered either, so the next scan tests it
    // afresh.
    if (!c.touching) continue;
    next_.push_back(Pair{c.a, c.b, c.trigger, false});
    Event e;
    e.type = c.trigger ? EventType::Enter : EventType::Hit;
    e.a = c.a;
    e.b = c.b;
    e.aIsTrigger = c.a->isTrigger();
    // Handles go along with the raw keys because a component may be destroyed between scan and
    // delivery.
    e.ca = c.a->owner;
    e.cb = c.b->owner;
    e.point = c.point;
    e.normalOnB = c.normalOnB;
    e.velocityAB = c.velocityAB;
    events_.push_back(std::move(e));
  }
  while (j < pairs_.size()) ended(pairs_[j++]);
  pairs_.swap(next_);
}

ContactTracker::Pair* ContactTracker::find(ColliderImpl* a, ColliderImpl* b) {
  // The arguments must be in stored order, lower address first. The result points into pairs_ and
  // is valid only until that list changes.
  Pair key{a, b, false, false};
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const Pair& x, const Pair& y) { return keyLess(x, y); });
  return it != pairs_.end() && it->a == a && it->b == b ? &*it : nullptr;
}

void ContactTracker::dispatch() {
  if (events_.empty()) return;
  // Hooks run while this batch is walked, so it is kept apart from the queue that scan() fills.
  delivering_.swap(events_);
  for (Event& e : delivering_) {
    Collider* a = e.ca.get();
    Collider* b = e.cb.get();
    if (!a || !b) continue;
    Collider* trigger = e.aIsTrigger ? a : b;
    Collider* other = e.aIsTrigger ? b : a;
    switch (e.type) {
      case EventType::Enter: {
        Pair* p = find(e.a, e.b);
        if (!p || p->announced) continue;  // it ended before it could be told
        // Set before the hook runs: if the hook removes one of the colliders, removeCollider()
        // must see that a leave is due. The hook may also alter pairs_, so p is not used after it.
        p->announced = true;
        sendTrigger(true, trigger, other);
        break;
      }
      case EventType::Leave: sendTrigger(false, trigger, other); break;
      case EventType::Hit: {
        Pair* p = find(e.a, e.b);
        if (!p || p->announced) continue;
        p->announced = true;
        sendHit(a, b, e.point, e.normalOnB, e.velocityAB);
        // The handles are read again because the first hook may have destroyed either collider.
        // The second side gets the normal and velocity from its own point of view.
        if (e.cb.get() && e.ca.get()) sendHit(b, a, e.point, -e.normalOnB, -e.velocityAB);
        break;
      }
    }
  }
  delivering_.clear();
}

void ContactTracker::removeCollider(ColliderImpl* c, bool sendEvents) {
  size_t write = 0;
  // Leaves are collected first and sent once pairs_ is compacted, since a hook may re-enter this
  // method.
  std::vector<Pair> ended;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    const Pair& p = pairs_[i];
    if (p.a == c || p.b == c) {
      // A pair not yet announced is dropped quietly; its queued enter then finds no pair and is
      // skipped.
      if (sendEvents && p.trigger && p.announced) ended.push_back(p);
    } else {
      pairs_[write++] = p;
    }
  }
  pairs_.resize(write);
  for (const Pair& p : ended) {
    if (!p.a->owner || !p.b->owner) continue;
    const bool aTrigger = p.a->isTrigger();
    sendTrigger(false, aTrigger ? p.a->owner : p.b->owner, aTrigger ? p.b->owner : p.a->owner);
  }
}

void ContactTracker::sendTrigger(bool enter, Collider* trigger, Collider* other) {
  auto send = [enter](GameObject* target, Collider* about) {
    if (!target || target->isDestroyed()) return;
    TriggerInfo info;
    info.other = about;
    info.otherObject = about->gameObject();
    info.otherTag = about->gameObject()->tag();
    if (enter) target->sendEnteredTrigger(info);
    else target->sendLeftTrigger(info);
  };
  // Both sides hear of it: each collider's object and, if another, its body's object.
  GameObject* trigObj = trigger->gameObject();
  GameObject* trigBody = bodyObject(trigger);
  GameObject* otherObj = other->gameObject();
  GameObject* otherBody = bodyObject(other);
  send(trigObj, other);
  if (trigBody && trigBody != trigObj) send(trigBody, other);
  send(otherObj, trigger);
  if (otherBody && otherBody != otherObj) send(otherBody, trigger);
}

// Tells self's side only. The normal points from other towards self, and the velocity is that of
// self relative to other.
void ContactTracker::sendHit(Collider* self, Collider* other, const Vector3& point, const Vector3& normal,
                             const Vector3& relativeVelocity) {
  HitInfo info;
  info.other = other;
  info.otherObject = other->gameObject();
  info.otherTag = other->gameObject()->tag();
  info.point = point;
  info.normal = normal;
  info.relativeVelocity = relativeVelocity;
  GameObject* obj = self->gameObject();
  GameObject* body = bodyObject(self);
  if (!obj->isDestroyed()) obj->sendHit(info);
  if (body && body != obj && !body->isDestroyed()) body->sendHit(info);
}

}  // namespace engine
