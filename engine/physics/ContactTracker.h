// Turns Bullet's contact manifolds into trigger enter/leave and hit events:
// each touching pair of colliders is remembered from step to step, so that an
// enter, a leave and a hit are each reported exactly once per overlap.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
struct ColliderImpl;

class ContactTracker {
 public:
  ContactTracker();

  // After a solver step: finds the pairs touching now and queues their events.
  void scan(btDispatcher& dispatcher);
  // Delivers the queued events to the objects' hooks.
  void dispatch();
  // A collider leaves the world: its overlaps end (leaves are reported when `sendEvents`).
  void removeCollider(ColliderImpl* c, bool sendEvents);
  // Number of remembered touching pairs (for tests of the bookkeeping).
  size_t pairCount() const { return pairs_.size(); }

 private:
  struct Pair {
    ColliderImpl* a = nullptr;   // the lower address of the two
    ColliderImpl* b = nullptr;   // the higher address
    bool trigger = false;        // one side is a trigger volume
    bool announced = false;      // its enter (or hit) has been delivered
  };
  struct Candidate {
    ColliderImpl* a = nullptr;   // lower address
    ColliderImpl* b = nullptr;   // higher address
    bool trigger = false;        // one side is a trigger volume
    bool touching = false;       // a point is close enough to count as a new contact
    float depth = 0;             // m, signed distance of the deepest point (< 0 overlapping)
    Vector3 point;               // m, world point of the deepest contact
    Vector3 normalOnB;           // unit, contact normal pointing from b towards a
    Vector3 velocityAB;          // m/s, velocity of a relative to b at the point
  };
  enum class EventType : uint8_t { Enter, Leave, Hit };
  struct Event {
    EventType type = EventType::Enter;  // what happened
    ColliderImpl* a = nullptr;          // pair key, lower address
    ColliderImpl* b = nullptr;          // pair key, higher address
    bool aIsTrigger = false;            // a is the trigger volume of the pair
    Handle<Collider> ca;                // a's component, empty once destroyed
    Handle<Collider> cb;                // b's component
    Vector3 point;                      // m, hits: world contact point
    Vector3 normalOnB;                  // unit, hits: normal pointing from b towards a
    Vector3 velocityAB;                 // m/s, hits: velocity of a relative to b
  };

  Pair* find(ColliderImpl* a, ColliderImpl* b);
  static void sendTrigger(bool enter, Collider* trigger, Collider* other);
  static void sendHit(Collider* self, Collider* other, const Vector3& point, const Vector3& normal,
                      const Vector3& relativeVelocity);

  std::vector<Pair> pairs_;            // pairs touching after the last scan, sorted by (a, b)
  std::vector<Pair> next_;             // scratch for the next list
  std::vector<Candidate> candidates_;  // scratch: touching points of this step
  std::vector<Event> events_;          // queued for dispatch
  std::vector<Event> delivering_;      // the batch being delivered
};

}  // namespace engine
