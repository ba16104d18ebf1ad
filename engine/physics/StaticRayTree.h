// Private to the physics layer: the resting static colliders (those without a
// body, trigger volumes included) in one flat bounding-volume tree for rays.
//
// Bullet's broadphase keeps every object in trees of separately allocated
// nodes that it reshapes step by step; a ray through a big scene spends most
// of its time walking them, one cache miss per node. This tree is built in one
// go from the boxes the broadphase holds, its nodes in one array in walk order
// (the first child right after its parent), and rebuilt only once enough
// statics came, went or moved since. Colliders added or moved since the last
// build wait in a short list that every ray tests box by box; a collider that
// leaves or moves is blanked out of the tree.
#pragma once

#include <LinearMath/btVector3.h>

class btCollisionObject;

#include <cstdint>
#include <vector>

namespace engine {

struct ColliderImpl;

class StaticRayTree {
 public:
  // A static collider entered the world or moved: it is tested from the loose list until the next build.
  void added(ColliderImpl* c);
  // A static collider left the world (or is about to be destroyed).
  void removed(ColliderImpl* c);

  // What a ray does with the colliders whose boxes it meets.
  struct Visitor {
    virtual ~Visitor() = default;
    virtual void visit(const btCollisionObject* o) = 0;
    // Fraction of the segment still of interest (a closest-hit search narrows it as it goes).
    virtual float limit() const = 0;
  };
  // Hands `v` every collider whose box the segment from + delta * [0, v.limit()]
  // meets. Rebuilds the tree first when enough has changed.
  void cast(const btVector3& from, const btVector3& delta, Visitor& v);

  size_t treeSize() const { return entries_.size(); }   // entries in the tree, blanked ones included
  size_t looseSize() const { return loose_.size(); }    // colliders tested one by one

 private:
  // One cache line: the boxes of both children, so that a child the ray
  // misses costs no visit. A child is an inner node (its index, >= 0) or a
  // leaf, a run of entries (-1 - (first * 8 + count)).
  struct alignas(64) Node {
    float lo[2][3];     // m, the children's boxes
    float hi[2][3];     // m
    int32_t child[2];   // the children
  };
  struct alignas(32) Entry {
    float lo[3], hi[3];              // m, the collider's box when the tree was built
    const btCollisionObject* object;  // its collision object; null once it left or moved
  };
  void rebuild();
  // Builds entries [begin, end) as one child; its box goes to lo, hi.
  int32_t buildRange(int32_t begin, int32_t end, float lo[3], float hi[3]);

  std::vector<Node> nodes_;            // the inner nodes in walk order (the first child right after its parent)
  int32_t root_ = 0;                   // the top child; meaningless without entries
  float rootLo_[3] = {}, rootHi_[3] = {};  // m, its box
  std::vector<Entry> entries_;         // leaf entries, grouped by leaf
  std::vector<ColliderImpl*> loose_;   // added or moved since the last build
  size_t changes_ = 0;                 // entries blanked and colliders made loose since the last build
  std::vector<int32_t> stack_;         // walk scratch, kept
};

}  // namespace engine
