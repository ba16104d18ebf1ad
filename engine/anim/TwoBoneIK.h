// Two-bone inverse kinematics: a root joint, a middle joint (elbow, knee) and
// an end (wrist, ankle) with fixed segment lengths. The end is put on the
// target when it can reach it, else the chain points straight at it; the
// middle joint bends towards a hint point.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct TwoBoneIKResult {
  Vector3 middle;        // m, where the middle joint goes
  Vector3 end;           // m, where the end goes (the target when reached)
  bool reached = false;  // the target lay within reach
};

// All points in one frame of reference; lengths in its units (> 0).
TwoBoneIKResult solveTwoBoneIK(const Vector3& root, float upperLength, float lowerLength, const Vector3& target,
                               const Vector3& hint);

// A rotation whose local +y points along `direction` and whose local +z lies as close to `forwardHint` as it can.
Quaternion aimAlongY(const Vector3& direction, const Vector3& forwardHint);

}  // namespace engine
