// The pose of a scene object: local position, rotation and scale relative to
// its parent, with world-space reads and writes. The world pose is kept once
// computed and marked stale (with every child's) when a local pose or a parent
// changes, so reads cost one step from the parent's kept pose.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const;

  // Local pose, relative to the parent.
  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(const Vector3& p);
  void setLocalRotation(const Quaternion& q);
  void setLocalScale(const Vector3& s);
  void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Quaternion::euler(e)); }

  // World pose.
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  Vector3 lossyScale() const;
  void setPosition(const Vector3& p);
  void setRotation(const Quaternion& q);
  void setEulerAngles(const Vector3& e) { setRotation(Quaternion::euler(e)); }
  void setPositionAndRotation(const Vector3& p, const Quaternion& q);

  // World directions of the local axes.
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 forward() const { return rotation() * Vector3::forward(); }

  // Local <-> world conversions.
  Vector3 transformPoint(const Vector3& local) const;
  Vector3 inverseTransformPoint(const Vector3& world) const;
  Vector3 transformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 inverseTransformDirection(const Vector3& world) const { return Quaternion::inverse(rotation()) * world; }
  Vector3 transformVector(const Vector3& local) const;
  Vector3 inverseTransformVector(const Vector3& world) const;

  // Turns by Euler angles in degrees about the object's own axes.
  void rotate(const Vector3& eulerDegrees);
  // Turns about a world axis through the world point.
  void rotateAround(const Vector3& point, const Vector3& axis, float degrees);
  void lookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3::up());
  void translate(const Vector3& worldDelta) { setPosition(position() + worldDelta); }

  // Counts every change of this pose or of a parent's; physics uses it to notice teleports.
  uint64_t version() const;
  // The version of the last change of this object's own local pose (a parent's moves leave it alone).
  uint64_t localVersion() const { return version_; }

 private:
  friend class GameObject;
  friend class World;
  friend class SceneBuilder;
  // Marks the kept world pose stale here and below, telling the objects' listeners.
  void invalidate();
  // Brings the kept world pose up to date (parents first).
  void refresh() const;
  // Whether the world map is position + rotation * scale, so points map through the kept pose.
  bool plain() const {
    refresh();
    return plain_;
  }

  GameObject* owner_;                         // the object this pose belongs to
  Vector3 localPosition_;                     // m, relative to the parent
  Quaternion localRotation_;                  // relative to the parent
  Vector3 localScale_ = Vector3::one();       // factor per local axis
  uint64_t version_ = 0;                      // count of direct changes of this pose
  mutable Vector3 worldPosition_;             // m, kept world position
  mutable Quaternion worldRotation_;          // kept world rotation
  mutable Vector3 worldScale_ = Vector3::one();  // kept lossy scale, factor per axis
  mutable uint64_t worldVersion_ = 0;         // newest version_ of this pose and its parents
  mutable bool stale_ = true;                 // the kept world values need recomputing
  mutable bool plain_ = true;                 // no parent scales unevenly, so the map has no shear
};

}  // namespace engine
