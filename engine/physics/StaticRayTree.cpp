#include "engine/physics/StaticRayTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics/PhysicsInternal.h"

namespace engine {

namespace {

constexpr float kNowhere = 1e30f;  // m, where an empty child's box lies: beyond any ray

// The collider's box as the broadphase holds it; false when it has none.
bool boxOf(const ColliderImpl* c, float lo[3], float hi[3]) {
  const btBroadphaseProxy* p = c->object ? c->object->getBroadphaseHandle() : nullptr;
  if (!p) return false;
  for (int a = 0; a < 3; ++a) {
    lo[a] = static_cast<float>(p->m_aabbMin[a]);
    hi[a] = static_cast<float>(p->m_aabbMax[a]);
  }
  return true;
}

// The segment from + delta * [0, limit] against a box, by slabs; `fi` is
// from * inv. Along an axis the ray does not move, the huge inverse sends both
// slab distances the same way when it is outside, and apart when inside.
inline bool meets(const float lo[3], const float hi[3], const float inv[3], const float fi[3], float limit) {
  float enter = 0, leave = limit;
  for (int a = 0; a < 3; ++a) {
    float t0 = lo[a] * inv[a] - fi[a], t1 = hi[a] * inv[a] - fi[a];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter <= leave;
}

using Lanes = float __attribute__((vector_size(16)));  // four floats, one per child

// Four lanes' worth of work, with SSE2 where the machine has it (every x86-64) and plain vector code elsewhere.
#if defined(__SSE2__)
inline Lanes stepsToLanes(const uint8_t steps[4]) {
  int packed;
  std::memcpy(&packed, steps, sizeof packed);
  const __m128i zero = _mm_setzero_si128();
  return reinterpret_cast<Lanes>(
      _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero)));
}
inline Lanes lanesMin(Lanes a, Lanes b) { return reinterpret_cast<Lanes>(_mm_min_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b))); }
inline Lanes lanesMax(Lanes a, Lanes b) { return reinterpret_cast<Lanes>(_mm_max_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b))); }
// Bit k set where lane k of a is at most lane k of b.
inline unsigned lanesAtMost(Lanes a, Lanes b) {
  return static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b))));
}
#else
inline Lanes stepsToLanes(const uint8_t steps[4]) {
  return Lanes{static_cast<float>(steps[0]), static_cast<float>(steps[1]), static_cast<float>(steps[2]),
               static_cast<float>(steps[3])};
}
inline Lanes lanesMin(Lanes a, Lanes b) { return a < b ? a : b; }
inline Lanes lanesMax(Lanes a, Lanes b) { return a < b ? b : a; }
inline unsigned lanesAtMost(Lanes a, Lanes b) {
  const auto m = a <= b;
  return (m[0] ? 1u : 0u) | (m[1] ? 2u : 0u) | (m[2] ? 4u : 0u) | (m[3] ? 8u : 0u);
}
#endif

}  // namespace

bool StaticRayTree::describe(const ColliderImpl* c, Item& box, Tag& tag, Shape& shape) {
  if (!boxOf(c, box.lo, box.hi)) return false;
  tag.layer = static_cast<uint8_t>(c->info.layer);
  tag.flags = kLive;
  if (c->info.kind == ObjectKind::Trigger) tag.flags |= kTrigger;
  shape = Shape{};
  const btCollisionObject* o = c->object.get();
  const btCollisionShape* s = o->getCollisionShape();
  if (s->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    tag.flags |= kBox;
    const btTransform& pose = o->getWorldTransform();
    const btVector3 half = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) shape.basis[r][k] = pose.getBasis()[r][k];
      shape.origin[r] = pose.getOrigin()[r];
      shape.half[r] = half[r];
    }
  }
  return true;
}

void StaticRayTree::added(ColliderImpl* c) {
  if (c->rayEntry >= 0) {
    tags_[static_cast<size_t>(c->rayEntry)].flags = 0;
    c->rayEntry = -1;
    ++changes_;
  }
  if (c->looseSlot < 0) {
    c->looseSlot = static_cast<int32_t>(loose_.size());
    loose_.push_back(c);
    ++changes_;
  }
}

void StaticRayTree::layerChanged(ColliderImpl* c, int layer) {
  if (c->rayEntry >= 0) tags_[static_cast<size_t>(c->rayEntry)].layer = static_cast<uint8_t>(layer);
}

void StaticRayTree::removed(ColliderImpl* c) {
  if (c->rayEntry >= 0) {
    tags_[static_cast<size_t>(c->rayEntry)].flags = 0;
    c->rayEntry = -1;
    ++changes_;
  }
  if (c->looseSlot >= 0) {
    ColliderImpl* last = loose_.back();
    loose_[static_cast<size_t>(c->looseSlot)] = last;
    last->looseSlot = c->looseSlot;
    loose_.pop_back();
    c->looseSlot = -1;
  }
}

void StaticRayTree::rebuild() {
  // The colliders still in place keep what they had; the loose ones are described afresh.
  std::vector<Item> items;
  std::vector<Tag> tags;
  std::vector<Shape> shapes;
  std::vector<ColliderImpl*> colliders;
  const size_t most = tags_.size() + loose_.size();
  items.reserve(most);
  tags.reserve(most);
  shapes.reserve(most);
  colliders.reserve(most);
  for (size_t i = 0; i < tags_.size(); ++i)
    if (tags_[i].flags & kLive) {
      items.push_back(items_[i]);
      tags.push_back(tags_[i]);
      shapes.push_back(shapes_[i]);
      colliders.push_back(colliders_[i]);
    }
  for (ColliderImpl* c : loose_) {
    c->looseSlot = -1;
    Item box{};
    Tag tag{};
    Shape shape{};
    if (!describe(c, box, tag, shape)) continue;
    items.push_back(box);
    tags.push_back(tag);
    shapes.push_back(shape);
    colliders.push_back(c);
  }
  for (size_t i = 0; i < items.size(); ++i) items[i].source = static_cast<uint32_t>(i);
  loose_.clear();
  changes_ = 0;
  items_ = std::move(items);
  nodes_.clear();
  root_ = kEmpty;
  if (!items_.empty()) {
    nodes_.reserve(items_.size() / 3 + 1);
    root_ = buildRange(0, static_cast<int32_t>(items_.size()), rootLo_, rootHi_);
  }
  // Tags and shapes in the tree's order, so that neighbours in the tree sit together.
  tags_.clear();
  shapes_.clear();
  colliders_.clear();
  tags_.reserve(items_.size());
  shapes_.reserve(items_.size());
  colliders_.reserve(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    const uint32_t from = items_[i].source;
    tags_.push_back(tags[from]);
    shapes_.push_back(shapes[from]);
    colliders_.push_back(colliders[from]);
    colliders[from]->rayEntry = static_cast<int32_t>(i);
  }
}

int32_t StaticRayTree::split(int32_t begin, int32_t end) {
  float lo[3] = {kNowhere, kNowhere, kNowhere}, hi[3] = {-kNowhere, -kNowhere, -kNowhere};
  for (int32_t i = begin; i < end; ++i) {
    const Item& e = items_[static_cast<size_t>(i)];
    for (int a = 0; a < 3; ++a) {
      const float c = 0.5f * (e.lo[a] + e.hi[a]);
      lo[a] = std::min(lo[a], c);
      hi[a] = std::max(hi[a], c);
    }
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  const int32_t mid = begin + (end - begin) / 2;
  std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
                   [axis](const Item& x, const Item& y) { return x.lo[axis] + x.hi[axis] < y.lo[axis] + y.hi[axis]; });
  return mid;
}

int32_t StaticRayTree::buildRange(int32_t begin, int32_t end, float lo[3], float hi[3]) {
  if (end - begin == 1) {
    const Item& e = items_[static_cast<size_t>(begin)];
    std::copy(e.lo, e.lo + 3, lo);
    std::copy(e.hi, e.hi + 3, hi);
    return -1 - begin;
  }
  // Four children: one collider each when there are four or fewer, else two median splits.
  int32_t bounds[5];
  int groups = 0;
  if (end - begin <= 4) {
    for (int32_t i = begin; i <= end; ++i) bounds[groups++] = i;
    --groups;
  } else {
    const int32_t mid = split(begin, end);
    bounds[0] = begin;
    bounds[1] = split(begin, mid);
    bounds[2] = mid;
    bounds[3] = split(mid, end);
    bounds[4] = end;
    groups = 4;
  }
  const int32_t index = static_cast<int32_t>(nodes_.size());
  nodes_.emplace_back();
  Node n{};
  float clo[4][3], chi[4][3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = kNowhere;
    hi[a] = -kNowhere;
  }
  for (int k = 0; k < 4; ++k) {
    n.child[k] = k < groups ? buildRange(bounds[k], bounds[k + 1], clo[k], chi[k]) : kEmpty;
    if (k >= groups) continue;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], clo[k][a]);
      hi[a] = std::max(hi[a], chi[k][a]);
    }
  }
  for (int a = 0; a < 3; ++a) {
    // The smallest power of two that spans the node's box in 254 steps.
    n.origin[a] = lo[a];
    const float span = hi[a] - lo[a];
    int exponent = -60;
    if (span > 0) {
      std::frexp(span / 254, &exponent);
      exponent = std::max(exponent, -60);
    }
    n.step[a] = std::ldexp(1.0f, exponent);
    for (int k = 0; k < 4; ++k) {
      if (k >= groups) {
        n.lo[a][k] = n.hi[a][k] = 0;
        continue;
      }
      // Rounded outwards, then checked as the ray will read them.
      float q0 = std::floor((clo[k][a] - n.origin[a]) / n.step[a]);
      float q1 = std::ceil((chi[k][a] - n.origin[a]) / n.step[a]);
      q0 = std::clamp(q0, 0.0f, 255.0f);
      q1 = std::clamp(q1, q0, 255.0f);
      while (q0 > 0 && n.origin[a] + q0 * n.step[a] > clo[k][a]) --q0;
      while (q1 < 255 && n.origin[a] + q1 * n.step[a] < chi[k][a]) ++q1;
      n.lo[a][k] = static_cast<uint8_t>(q0);
      n.hi[a][k] = static_cast<uint8_t>(q1);
    }
  }
  nodes_[static_cast<size_t>(index)] = n;
  return index;
}

void StaticRayTree::cast(const btVector3& from, const btVector3& delta, uint32_t layerMask, bool hitTriggers,
                         Visitor& v) {
  // Rebuilt once an eighth of it changed: statics that code moves now and then
  // cost a rebuild now and then, and one moved every step stays loose after
  // its first move without changing anything more.
  if (changes_ > 8 + tags_.size() / 8) rebuild();
  float inv[3], fi[3];
  for (int a = 0; a < 3; ++a) {
    inv[a] = delta[a] == 0 ? BT_LARGE_FLOAT : static_cast<float>(1 / delta[a]);
    fi[a] = static_cast<float>(from[a]) * inv[a];
  }
  const uint8_t skip = hitTriggers ? 0 : kTrigger;  // colliders with these flags are passed over
  float limit = v.limit();
  // A collider whose box the ray met: filtered by its tag, then tested.
  auto reach = [&](int32_t place) {
    const Tag tag = tags_[static_cast<size_t>(place)];
    if (!(tag.flags & kLive) || (tag.flags & skip) || !((layerMask >> tag.layer) & 1u)) return;
    ColliderImpl* c = colliders_[static_cast<size_t>(place)];
    __builtin_prefetch(c);  // a hit reports from it once the walk is over
    if (tag.flags & kBox) {
      const Shape& s = shapes_[static_cast<size_t>(place)];
      const btTransform pose(btMatrix3x3(s.basis[0][0], s.basis[0][1], s.basis[0][2], s.basis[1][0], s.basis[1][1],
                                         s.basis[1][2], s.basis[2][0], s.basis[2][1], s.basis[2][2]),
                             btVector3(s.origin[0], s.origin[1], s.origin[2]));
      v.visitBox(c, btVector3(s.half[0], s.half[1], s.half[2]), pose);
    } else {
      v.visit(c->object.get());
    }
    limit = v.limit();
  };
  if (root_ != kEmpty && meets(rootLo_, rootHi_, inv, fi, limit)) {
    if (root_ < 0) {
      reach(-1 - root_);
    } else {
      // Median splits keep the tree about half of log2 of its colliders deep
      // and each level leaves at most three children waiting: far below 128.
      int32_t stack[128];
      int depth = 0;
      stack[depth++] = root_;
      while (depth > 0) {
        const Node& n = nodes_[static_cast<size_t>(stack[--depth])];
        Lanes enter = {0, 0, 0, 0}, leave = {limit, limit, limit, limit};
        for (int a = 0; a < 3; ++a) {
          // A box side q steps from the origin is met at q * perStep + atOrigin.
          const float perStep = n.step[a] * inv[a], atOrigin = n.origin[a] * inv[a] - fi[a];
          const Lanes t0 = stepsToLanes(n.lo[a]) * perStep + atOrigin;
          const Lanes t1 = stepsToLanes(n.hi[a]) * perStep + atOrigin;
          enter = lanesMax(enter, lanesMin(t0, t1));
          leave = lanesMin(leave, lanesMax(t0, t1));
        }
        unsigned bits = lanesAtMost(enter, leave);
        for (; bits; bits &= bits - 1) {
          const int32_t code = n.child[__builtin_ctz(bits)];
          if (code >= 0) {
            if (depth < 128) stack[depth++] = code;
          } else if (code != kEmpty) {
            reach(-1 - code);
          }
        }
      }
    }
  }
  for (size_t k = 0; k < loose_.size(); ++k) {
    float lo[3], hi[3];
    ColliderImpl* c = loose_[k];
    if (boxOf(c, lo, hi) && meets(lo, hi, inv, fi, limit)) {
      v.visit(c->object.get());
      limit = v.limit();
    }
  }
}

}  // namespace engine
