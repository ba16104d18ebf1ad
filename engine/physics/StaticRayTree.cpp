#include "engine/physics/StaticRayTree.h"

#include <algorithm>
#include <limits>

#include "engine/physics/PhysicsInternal.h"

namespace engine {

namespace {

constexpr int32_t kLeafSize = 4;                             // entries per leaf, at most 7
constexpr int32_t kNone = std::numeric_limits<int32_t>::min();  // no child left to walk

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

}  // namespace

void StaticRayTree::added(ColliderImpl* c) {
  if (c->rayEntry >= 0) {
    entries_[static_cast<size_t>(c->rayEntry)].object = nullptr;
    c->rayEntry = -1;
    ++changes_;
  }
  if (c->looseSlot < 0) {
    c->looseSlot = static_cast<int32_t>(loose_.size());
    loose_.push_back(c);
    ++changes_;
  }
}

void StaticRayTree::removed(ColliderImpl* c) {
  if (c->rayEntry >= 0) {
    entries_[static_cast<size_t>(c->rayEntry)].object = nullptr;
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
  std::vector<Entry> all;
  all.reserve(entries_.size() + loose_.size());
  for (const Entry& e : entries_)
    if (e.object) all.push_back(e);
  for (ColliderImpl* c : loose_) {
    c->looseSlot = -1;
    Entry e{};
    e.object = c->object.get();
    if (boxOf(c, e.lo, e.hi)) all.push_back(e);
  }
  loose_.clear();
  changes_ = 0;
  entries_ = std::move(all);
  nodes_.clear();
  if (!entries_.empty()) {
    nodes_.reserve(entries_.size() / 2 + 1);
    root_ = buildRange(0, static_cast<int32_t>(entries_.size()), rootLo_, rootHi_);
  }
  for (size_t i = 0; i < entries_.size(); ++i)
    static_cast<const ObjectInfo*>(entries_[i].object->getUserPointer())->collider->rayEntry = static_cast<int32_t>(i);
}

int32_t StaticRayTree::buildRange(int32_t begin, int32_t end, float lo[3], float hi[3]) {
  float clo[3], chi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = clo[a] = BT_LARGE_FLOAT;
    hi[a] = chi[a] = -BT_LARGE_FLOAT;
  }
  for (int32_t i = begin; i < end; ++i) {
    const Entry& e = entries_[static_cast<size_t>(i)];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], e.lo[a]);
      hi[a] = std::max(hi[a], e.hi[a]);
      const float c = 0.5f * (e.lo[a] + e.hi[a]);
      clo[a] = std::min(clo[a], c);
      chi[a] = std::max(chi[a], c);
    }
  }
  if (end - begin <= kLeafSize) return -1 - (begin * 8 + (end - begin));
  // Split at the median of the centres along their longest spread.
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
  const int32_t mid = begin + (end - begin) / 2;
  std::nth_element(entries_.begin() + begin, entries_.begin() + mid, entries_.begin() + end,
                   [axis](const Entry& x, const Entry& y) { return x.lo[axis] + x.hi[axis] < y.lo[axis] + y.hi[axis]; });
  const int32_t index = static_cast<int32_t>(nodes_.size());
  nodes_.push_back({});
  Node n{};
  n.child[0] = buildRange(begin, mid, n.lo[0], n.hi[0]);
  n.child[1] = buildRange(mid, end, n.lo[1], n.hi[1]);
  nodes_[static_cast<size_t>(index)] = n;
  return index;
}

namespace {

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

}  // namespace

void StaticRayTree::cast(const btVector3& from, const btVector3& delta, Visitor& v) {
  // Rebuilt once an eighth of it changed: statics that code moves now and then
  // cost a rebuild now and then, and one moved every step stays loose after
  // its first move without changing anything more.
  if (changes_ > 8 + entries_.size() / 8) rebuild();
  float inv[3], fi[3];
  for (int a = 0; a < 3; ++a) {
    inv[a] = delta[a] == 0 ? BT_LARGE_FLOAT : static_cast<float>(1 / delta[a]);
    fi[a] = static_cast<float>(from[a]) * inv[a];
  }
  float limit = v.limit();
  if (!entries_.empty() && meets(rootLo_, rootHi_, inv, fi, limit)) {
    // Median splits keep the tree about log2 of its leaves deep: 64 levels are beyond any scene.
    int32_t stack[64];
    int depth = 0;
    stack[depth++] = root_;
    while (depth > 0) {
      int32_t code = stack[--depth];
      while (code >= 0) {
        const Node& n = nodes_[static_cast<size_t>(code)];
        const bool m0 = meets(n.lo[0], n.hi[0], inv, fi, limit), m1 = meets(n.lo[1], n.hi[1], inv, fi, limit);
        if (m0 && m1 && depth < 64) stack[depth++] = n.child[1];
        code = m0 ? n.child[0] : m1 ? n.child[1] : kNone;
      }
      if (code == kNone) continue;
      const int32_t leaf = -1 - code, first = leaf / 8, count = leaf % 8;
      for (int32_t k = first; k < first + count; ++k) {
        const Entry& e = entries_[static_cast<size_t>(k)];
        if (e.object && meets(e.lo, e.hi, inv, fi, limit)) {
          v.visit(e.object);
          limit = v.limit();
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
