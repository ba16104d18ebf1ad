// Private to the physics layer: the resting static colliders (those without a
// body, trigger volumes included) in one flat bounding-volume tree for rays.
//
// Bullet's broadphase keeps every object in trees of separately allocated
// nodes that it reshapes step by step; a ray through a big scene spends most
// of its time walking them, one cache miss per node. This tree is built in one
// go from the boxes the broadphase holds and rebuilt only once enough statics
// came, went or moved since. Colliders added or moved since the last build
// wait in a short list that every ray tests box by box; a collider that leaves
// or moves is blanked out of the tree.
//
// In a big scene a ray's time goes on cache misses, one per level of a tree, so
// the tree is four-wide: each node holds its four children's boxes side by
// side and a ray tests all four at once, half as many levels as a binary tree.
// A child is another node or one collider, so a collider's box is met inside
// its parent's node. Beside the tree, in the same order, a short tag per
// collider (its layer and flags, for the filters) and the pose and size of
// each box collider: a ray meets a box without reaching into Bullet's object,
// its shape or our records of it.
#pragma once

#include <LinearMath/btTransform.h>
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
  // A static collider's layer changed (its pose and shape did not).
  void layerChanged(ColliderImpl* c, int layer);

  // What a ray does with the colliders whose boxes it meets.
  struct Visitor {
    virtual ~Visitor() = default;
    // A collider to test by its own shape (filters not yet applied).
    virtual void visit(const btCollisionObject* o) = 0;
    // A box collider on a wanted layer: its half sizes and world pose.
    virtual void visitBox(ColliderImpl* c, const btVector3& half, const btTransform& pose) = 0;
    // Fraction of the segment still of interest (a closest-hit search narrows it as it goes).
    virtual float limit() const = 0;
  };
  // Hands `v` every collider whose box the segment from + delta * [0, v.limit()]
  // meets, leaving out the tree's colliders on layers outside `layerMask` and
  // its trigger volumes unless `hitTriggers`. Rebuilds the tree first when
  // enough has changed.
  void cast(const btVector3& from, const btVector3& delta, uint32_t layerMask, bool hitTriggers, Visitor& v);

  size_t treeSize() const { return tags_.size(); }    // colliders in the tree, blanked ones included
  size_t looseSize() const { return loose_.size(); }  // colliders tested one by one

 private:
  // One cache line: the four children's boxes, axis by axis, in steps of a
  // power of two from a corner (each box grown to whole steps, never shrunk).
  // A child is a node (its index, >= 0), a collider (-1 - its place) or kEmpty.
  struct alignas(64) Node {
    float origin[3];    // m, the corner the steps count from: the low corner of the node's box
    float step[3];      // m, one step along each axis, a power of two
    uint8_t lo[3][4];   // steps, the children's boxes: lo[axis][child]
    uint8_t hi[3][4];   // steps
    int32_t child[4];   // the children
  };
  static constexpr int32_t kEmpty = INT32_MIN;
  // A collider's layer and flags, what the filters read.
  struct Tag {
    uint8_t layer;  // its object layer, 0..31
    uint8_t flags;  // kLive, kTrigger, kBox
  };
  static constexpr uint8_t kLive = 1;     // still in the world where it was (blanked when it leaves or moves)
  static constexpr uint8_t kTrigger = 2;  // a trigger volume
  static constexpr uint8_t kBox = 4;      // a box, tested from its Shape
  // What a ray needs of a box collider once its box is met, in one cache line.
  struct alignas(64) Shape {
    float basis[3][3];  // a box's world rotation, row by row (zero for other shapes)
    float origin[3];    // m, its world centre
    float half[3];      // m, its half sizes with its margin
  };
  // A collider while the tree is built.
  struct Item {
    float lo[3], hi[3];  // m, its box
    uint32_t source;     // its place in the lists the build started from
  };
  // The box, tag and shape of a collider as it stands; false when it has no box in the broadphase.
  static bool describe(const ColliderImpl* c, Item& box, Tag& tag, Shape& shape);
  void rebuild();
  // Builds items [begin, end) as one child; returns its code and its box.
  int32_t buildRange(int32_t begin, int32_t end, float lo[3], float hi[3]);
  // Splits items [begin, end) at the median of their centres along their widest spread; returns the split.
  int32_t split(int32_t begin, int32_t end);

  std::vector<Node> nodes_;            // the nodes, each node's first inner child right after it
  int32_t root_ = kEmpty;              // the top child
  float rootLo_[3] = {}, rootHi_[3] = {};  // m, its box
  std::vector<Item> items_;            // per collider in tree order: its box (for rebuilds)
  std::vector<Tag> tags_;              // per collider in tree order: its filters
  std::vector<Shape> shapes_;          // per collider in tree order: its shape
  std::vector<ColliderImpl*> colliders_;  // per collider in tree order: the collider
  std::vector<ColliderImpl*> loose_;   // added or moved since the last build
  size_t changes_ = 0;                 // colliders blanked and made loose since the last build
};

}  // namespace engine
