/*
 * Gives Bullet's solver one angular row per axis that owner_ reports as locked. getInfo1()
 * announces the row count and getInfo2() fills the rows; both ask lockedAxes(), whose count must
 * not change in between.
 */
#include "engine/physics/AxisLock.h"

#include "engine/physics/PhysicsInternal.h"

namespace engine {

AxisLock::AxisLock(btRigidBody& body, RigidbodyImpl& owner)
    : btTypedConstraint(D6_CONSTRAINT_TYPE, body), owner_(owner) {}

void AxisLock::getInfo1(btConstraintInfo1* info) {
  btVector3 axes[3];
  info->m_numConstraintRows = owner_.lockedAxes(axes);
  info->nub = 0;
}

void AxisLock::getInfo2(btConstraintInfo2* info) {
  btVector3 axes[3];
  bool roll = false;
  const int n = owner_.lockedAxes(axes, &roll);
  for (int i = 0; i < n; ++i) {
    btScalar* j = info->m_J1angularAxis + i * info->rowskip;
    j[0] = axes[i].x();
    j[1] = axes[i].y();
    j[2] = axes[i].z();
    if (info->m_J2angularAxis) {
      btScalar* j2 = info->m_J2angularAxis + i * info->rowskip;
      j2[0] = -axes[i].x();
      j2[1] = -axes[i].y();
      j2[2] = -axes[i].z();
    }
    info->m_constraintError[i * info->rowskip] = 0;
  }
  if (roll) {
    // The heading row's rate is d(right . up)/dt: pull the tilt back to the held one.
    const btScalar tilt = m_rbA.getWorldTransform().getBasis().getColumn(0).y();
    // With fps 60, erp 0.2 and a tilt 0.05 above the held one, the target rate is -0.6, turning
    // the body back.
    info->m_constraintError[0] = -info->fps * info->erp * (tilt - owner_.lockedRightTilt);
  }
}

}  // namespace engine
