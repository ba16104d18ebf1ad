// Rotation locks in the body's own frame, as solver rows of a constraint that
// ties one body to the fixed world:
//  - roll (64): no turn about the horizontal heading; the body's right axis
//    keeps its tilt against world up, so pitch and yaw stay free at any heading,
//    through loops, and drift is pulled back by the solver's error reduction;
//  - pitch (16): no turn about the body's right axis;
//  - yaw (32): no turn about the body's up axis.
// All three together are done with Bullet's angular factor instead.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace engine {

struct RigidbodyImpl;

class AxisLock : public btTypedConstraint {
 public:
  AxisLock(btRigidBody& body, RigidbodyImpl& owner);

  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

 private:
  RigidbodyImpl& owner_;  // whose constraint bits and held tilt the rows follow
};

}  // namespace engine
