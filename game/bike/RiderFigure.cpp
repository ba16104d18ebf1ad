#include "game/bike/RiderFigure.h"

#include <cmath>
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/TwoBoneIK.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelLibrary.h"

REDLINE_ENUM_NAMES(game::RiderFigure::Bone, {"Hips", 0}, {"Spine", 1}, {"Head", 2}, {"UpperArm_L", 3},
                   {"LowerArm_L", 4}, {"Hand_L", 5}, {"UpperArm_R", 6}, {"LowerArm_R", 7}, {"Hand_R", 8},
                   {"UpperLeg_L", 9}, {"LowerLeg_L", 10}, {"Foot_L", 11}, {"UpperLeg_R", 12}, {"LowerLeg_R", 13},
                   {"Foot_R", 14})

namespace game {

using engine::AvatarIKGoal;
using engine::Quaternion;
using engine::Vector3;
using engine::mathf::clamp;
using engine::mathf::clamp01;

namespace {

enum class Shape { Capsule, Box, Sphere };
enum class JointKind { None, ConeTwist, Hinge };
enum class Paint { Suit, Helmet, Gloves };

// One bone of the figure. The bone's frame sits at its joint with +y along the bone.
struct BoneDef {
  const char* name;     // object name
  int parent;           // bone the joint hangs on (its body for the ragdoll; its object for hands and feet), -1 none
  float length;         // m, joint to the next joint along +y
  Shape shape;          // drawn and collision shape
  float radius;         // m, capsule and sphere radius
  Vector3 box;          // m, box size (local x, y, z)
  Vector3 centre;       // m, shape centre in the bone's frame
  float mass;           // kg; 0 = no body of its own (hands, feet ride on the forearm and shin)
  Paint paint;          // which material
  JointKind joint;      // how it hangs on its parent's body
  float limitA;         // cone: swing about x; hinge: lowest angle (deg)
  float limitB;         // cone: swing about z; hinge: highest angle (deg)
  float limitC;         // cone: twist either way (deg)
};

using RF = RiderFigure;
const BoneDef kBones[RF::kBoneCount] = {
    {"Hips", -1, 0.14f, Shape::Box, 0, {0.30f, 0.18f, 0.20f}, {0, 0.06f, 0}, 11, Paint::Suit, JointKind::None, 0, 0, 0},
    {"Spine", RF::Hips, 0.40f, Shape::Box, 0, {0.34f, 0.40f, 0.20f}, {0, 0.20f, 0}, 22, Paint::Suit, JointKind::ConeTwist, 25, 20, 15},
    {"Head", RF::Spine, 0.28f, Shape::Sphere, 0.13f, {}, {0, 0.15f, 0}, 5, Paint::Helmet, JointKind::ConeTwist, 40, 35, 45},
    {"UpperArm_L", RF::Spine, 0.28f, Shape::Capsule, 0.05f, {}, {0, 0.14f, 0}, 2.2f, Paint::Suit, JointKind::ConeTwist, 80, 80, 60},
    {"LowerArm_L", RF::UpperArmL, 0.26f, Shape::Capsule, 0.045f, {}, {0, 0.13f, 0}, 1.8f, Paint::Suit, JointKind::Hinge, -5, 140, 0},
    {"Hand_L", RF::LowerArmL, 0.10f, Shape::Box, 0, {0.09f, 0.11f, 0.04f}, {0, 0.05f, 0}, 0, Paint::Gloves, JointKind::None, 0, 0, 0},
    {"UpperArm_R", RF::Spine, 0.28f, Shape::Capsule, 0.05f, {}, {0, 0.14f, 0}, 2.2f, Paint::Suit, JointKind::ConeTwist, 80, 80, 60},
    {"LowerArm_R", RF::UpperArmR, 0.26f, Shape::Capsule, 0.045f, {}, {0, 0.13f, 0}, 1.8f, Paint::Suit, JointKind::Hinge, -5, 140, 0},
    {"Hand_R", RF::LowerArmR, 0.10f, Shape::Box, 0, {0.09f, 0.11f, 0.04f}, {0, 0.05f, 0}, 0, Paint::Gloves, JointKind::None, 0, 0, 0},
    {"UpperLeg_L", RF::Hips, 0.42f, Shape::Capsule, 0.075f, {}, {0, 0.21f, 0}, 8, Paint::Suit, JointKind::ConeTwist, 70, 40, 20},
    {"LowerLeg_L", RF::UpperLegL, 0.43f, Shape::Capsule, 0.06f, {}, {0, 0.215f, 0}, 4.5f, Paint::Suit, JointKind::Hinge, -5, 140, 0},
    {"Foot_L", RF::LowerLegL, 0.24f, Shape::Box, 0, {0.10f, 0.26f, 0.08f}, {0, 0.07f, -0.03f}, 0, Paint::Gloves, JointKind::None, 0, 0, 0},
    {"UpperLeg_R", RF::Hips, 0.42f, Shape::Capsule, 0.075f, {}, {0, 0.21f, 0}, 8, Paint::Suit, JointKind::ConeTwist, 70, 40, 20},
    {"LowerLeg_R", RF::UpperLegR, 0.43f, Shape::Capsule, 0.06f, {}, {0, 0.215f, 0}, 4.5f, Paint::Suit, JointKind::Hinge, -5, 140, 0},
    {"Foot_R", RF::LowerLegR, 0.24f, Shape::Box, 0, {0.10f, 0.26f, 0.08f}, {0, 0.07f, -0.03f}, 0, Paint::Gloves, JointKind::None, 0, 0, 0},
};

constexpr float kShoulderX = 0.21f;   // m, shoulder joints either side of the spine
constexpr float kShoulderY = 0.36f;   // m, up the spine
constexpr float kHipX = 0.09f;        // m, hip joints either side of the hip centre
constexpr float kTorsoTwistShare = 1.0f;  // share of the handlebar's turn the torso twists after it
constexpr float kMaxTorsoTwist = 35;      // deg, most the torso twists
constexpr float kLeanStep = 5;            // deg of extra forward lean per try when a grip is out of reach
constexpr int kMaxLeanSteps = 6;          // tries, so at most 30 deg more lean

// The limbs: root bone, middle, end, and the side (-1 left, +1 right).
struct Limb {
  int upper, lower, end;  // bones
  int side;               // -1 left, +1 right
  bool arm;               // arm (elbow) or leg (knee)
  AvatarIKGoal goal;      // its IK goal
};
const Limb kLimbs[4] = {
    {RF::UpperArmL, RF::LowerArmL, RF::HandL, -1, true, AvatarIKGoal::LeftHand},
    {RF::UpperArmR, RF::LowerArmR, RF::HandR, +1, true, AvatarIKGoal::RightHand},
    {RF::UpperLegL, RF::LowerLegL, RF::FootL, -1, false, AvatarIKGoal::LeftFoot},
    {RF::UpperLegR, RF::LowerLegR, RF::FootR, +1, false, AvatarIKGoal::RightFoot},
};

// A hand or a foot with a goal rotation of identity: pointing forward, back (or top) up.
const Quaternion& restEnd() {
  static const Quaternion rest = engine::aimAlongY(Vector3::forward(), Vector3::up());
  return rest;
}
const Quaternion& restEndInverse() {
  static const Quaternion inverse = Quaternion::inverse(restEnd());
  return inverse;
}

// Where a limb is rooted in a pose: shoulder on the spine, hip on the pelvis.
Vector3 limbRoot(const RF::Pose& p, const Limb& l) {
  if (l.arm) return p.position[RF::Spine] + p.rotation[RF::Spine] * Vector3(l.side * kShoulderX, kShoulderY, 0);
  return p.position[RF::Hips] + p.rotation[RF::Hips] * Vector3(l.side * kHipX, 0, 0);
}

// Puts a limb's upper and lower bones between root, middle and end; their local x is the bend axis.
void placeLimb(RF::Pose& p, const Limb& l, const Vector3& root, const Vector3& middle, const Vector3& end) {
  const Vector3 u1 = (middle - root).normalized();
  const Vector3 u2 = (end - middle).normalized();
  // Elbows and knees bend about the figure's left-right axis, each the way a joint bends.
  const Vector3 usual = l.arm ? Vector3::left() : Vector3::right();
  Vector3 n = Vector3::cross(u1, u2);
  if (n.magnitude() < 1e-3f) n = usual;
  n = n.normalized();
  if (Vector3::dot(n, usual) < 0) n = -n;
  p.position[l.upper] = root;
  p.position[l.lower] = middle;
  p.position[l.end] = end;
  p.rotation[l.upper] = engine::aimAlongY(u1, Vector3::cross(n, u1));
  p.rotation[l.lower] = engine::aimAlongY(u2, Vector3::cross(n, u2));
}

Vector3 lerp3(const Vector3& a, const Vector3& b, float k) { return a + (b - a) * k; }

}  // namespace

const char* RiderFigure::boneName(int b) { return b >= 0 && b < kBoneCount ? kBones[b].name : ""; }
float RiderFigure::boneLength(int b) { return b >= 0 && b < kBoneCount ? kBones[b].length : 0; }

void RiderFigure::Outfit::reflect(engine::Reflector& r) {
  r.field("suit", suit);
  r.field("helmet", helmet);
  r.field("gloves", gloves);
  r.field("accent", accent);
  r.field("visor", visor);
  r.field("peak", peak);
  r.field("hump", hump);
  r.field("stripes", stripes);
}

void RiderFigure::JointTrack::reflect(engine::Reflector& r) {
  r.field("bone", bone);
  r.field("keys", keys);
}

void RiderFigure::Clip::reflect(engine::Reflector& r) {
  r.field("state", state);
  r.field("joints", joints);
  r.field("loop", loop);
  r.field("plantFeet", plantFeet);
}

void RiderFigure::reflect(engine::Reflector& r) {
  r.field("model", model);
  r.field("suit", suit);
  r.field("helmet", helmet);
  r.field("gloves", gloves);
  r.field("leanAngle", leanAngle);
  r.field("crouchSpeed", crouchSpeed);
  r.field("outfits", outfits);
  r.field("outfit", outfit);
  r.field("clips", clips);
}

// --- outfits --------------------------------------------------------------------------

const RiderFigure::Outfit* RiderFigure::wornOutfit() const {
  return outfit >= 0 && outfit < static_cast<int>(outfits.size()) ? &outfits[static_cast<size_t>(outfit)] : nullptr;
}

void RiderFigure::setOutfit(int index) {
  outfit = index;
  dress();
}

void RiderFigure::dress() {
  const Outfit* o = wornOutfit();
  const engine::Material& suitM = o ? o->suit : suit;
  const engine::Material& helmetM = o ? o->helmet : helmet;
  const engine::Material& glovesM = o ? o->gloves : gloves;
  for (int b = 0; b < kBoneCount; ++b) {
    engine::MeshRenderer* mr = skins_[b].get();
    if (!mr) continue;
    const Paint p = kBones[b].paint;
    mr->material = p == Paint::Helmet ? helmetM : p == Paint::Gloves ? glovesM : suitM;
  }
  auto show = [](engine::Handle<engine::GameObject>& g, bool on, const engine::Material* m) {
    engine::GameObject* obj = g.get();
    if (!obj) return;
    obj->setActive(on);
    if (m)
      if (auto* mr = obj->getComponent<engine::MeshRenderer>()) mr->material = *m;
  };
  // The model's body: each part takes its slot's colour; its helmet has a visor of its own.
  for (ModelSkin& skin : modelSkins_) {
    engine::MeshRenderer* mr = skin.renderer.get();
    if (!mr) continue;
    if (mr->material.name == "visor") mr->setEnabled(!o || o->visor);  // a full-face helmet, or the plain suit's
    if (skin.slot < 0 || (skin.slot == 3 && !o)) continue;
    const engine::Material& m = skin.slot == 1 ? helmetM : skin.slot == 2 ? glovesM : skin.slot == 3 ? o->accent : suitM;
    mr->material.color = m.color;
  }
  show(visor_, o && o->visor && modelSkins_.empty(), nullptr);
  show(peak_, o && o->peak, o ? &o->accent : nullptr);
  show(hump_, o && o->hump, o ? &o->suit : nullptr);
  for (auto& s : stripes_) show(s, o && o->stripes, o ? &o->accent : nullptr);
}

// --- poses --------------------------------------------------------------------------

RiderFigure::PoseParams RiderFigure::poseParams(const std::string& state, float speed, float right) const {
  PoseParams s;
  const float lean = clamp(right, -1, 1);
  const float crouch = crouchSpeed > 0 ? clamp01(speed / crouchSpeed) : 0;
  // Grips and pegs of the Enduro, seen from the seat; the IK goals move them to the bike's own.
  const Vector3 grip[2] = {{-0.32f, 0.36f, 0.60f}, {0.32f, 0.36f, 0.60f}};
  const Vector3 peg[2] = {{-0.28f, -0.44f, 0.10f}, {0.28f, -0.44f, 0.10f}};
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    s.hand[i] = grip[i];
    s.foot[i] = peg[i];
    s.knee[i] = {side * 0.30f, 0.10f, 0.60f};
    s.elbow[i] = {side * 0.50f, 0.30f, 0.10f};
  }
  if (state == "Riding") {
    s.hips = {0.03f * lean, 0.12f - 0.02f * crouch, -0.02f - 0.04f * crouch};
    s.pelvisPitch = 15 + 10 * crouch;
    s.spinePitch = 30 + 25 * crouch;
    s.roll = -leanAngle * lean;
    s.headPitch = 5;
    s.headYaw = 12 * lean;
    // Slow down and the left foot goes down to the ground.
    const float footDown = speed < 30 ? 1 - clamp01(speed / 30) : 0;
    s.foot[0] = lerp3(peg[0], {-0.42f, -0.95f, 0.20f}, footDown);
  } else if (state == "Air") {
    s.hips = {0, 0.26f, -0.14f};
    s.pelvisPitch = 35;
    s.spinePitch = 45;
    s.roll = -0.5f * leanAngle * lean;
    s.headPitch = 0;
    s.headYaw = 6 * lean;
  } else {
    // Standing, arms hanging: also the ragdoll's rest pose.
    s.hips = {0, 0.95f, 0};
    for (int i = 0; i < 2; ++i) {
      const float side = i == 0 ? -1.0f : 1.0f;
      s.hand[i] = {side * 0.24f, 0.95f, 0.06f};
      s.elbow[i] = {side * 0.30f, 1.2f, -0.40f};
      s.foot[i] = {side * 0.10f, 0.12f, 0.03f};
      s.knee[i] = {side * 0.10f, 0.55f, 0.60f};
    }
  }
  return s;
}

RiderFigure::PoseParams RiderFigure::blend(const PoseParams& a, const PoseParams& b, float k) {
  auto f = [k](float x, float y) { return x + (y - x) * k; };
  PoseParams s;
  s.hips = lerp3(a.hips, b.hips, k);
  s.pelvisPitch = f(a.pelvisPitch, b.pelvisPitch);
  s.spinePitch = f(a.spinePitch, b.spinePitch);
  s.roll = f(a.roll, b.roll);
  s.headPitch = f(a.headPitch, b.headPitch);
  s.headYaw = f(a.headYaw, b.headYaw);
  for (int i = 0; i < 2; ++i) {
    s.hand[i] = lerp3(a.hand[i], b.hand[i], k);
    s.foot[i] = lerp3(a.foot[i], b.foot[i], k);
    s.knee[i] = lerp3(a.knee[i], b.knee[i], k);
    s.elbow[i] = lerp3(a.elbow[i], b.elbow[i], k);
  }
  return s;
}

RiderFigure::Pose RiderFigure::buildPose(const PoseParams& s) {
  Pose p;
  p.position[Hips] = s.hips;
  p.rotation[Hips] = Quaternion::euler(s.pelvisPitch, 0, 0.5f * s.roll);
  p.position[Spine] = s.hips + p.rotation[Hips] * Vector3(0, kBones[Hips].length, 0);
  p.rotation[Spine] = Quaternion::euler(s.spinePitch, 0, s.roll);
  p.position[Head] = p.position[Spine] + p.rotation[Spine] * Vector3(0, kBones[Spine].length, 0);
  p.rotation[Head] = Quaternion::euler(s.headPitch, s.headYaw, 0.5f * s.roll);
  for (const Limb& l : kLimbs) {
    const int i = l.side < 0 ? 0 : 1;
    const Vector3 root = limbRoot(p, l);
    const Vector3 target = l.arm ? s.hand[i] : s.foot[i];
    const Vector3 hint = l.arm ? s.elbow[i] : s.knee[i];
    auto ik = engine::solveTwoBoneIK(root, kBones[l.upper].length, kBones[l.lower].length, target, hint);
    placeLimb(p, l, root, ik.middle, ik.end);
    // Hands carry on along the forearm; feet point forward, sole down.
    p.rotation[l.end] = l.arm ? engine::aimAlongY(ik.end - ik.middle, Vector3::up()) : restEnd();
  }
  return p;
}

void RiderFigure::evaluatePose(const engine::Animator& a) {
  auto param = [&a](const char* name) { return a.hasParameter(name) ? a.getFloat(name) : 0.0f; };
  const float speed = param("speed");
  const float right = param("right");
  PoseParams params = poseParams(a.currentStateName(), speed, right);
  const std::string& prev = a.previousStateName();
  if (!prev.empty()) params = blend(poseParams(prev, speed, right), params, a.blendWeight());
  pose_ = buildPose(params);
  if (!clips.empty()) playClips(a);
  // With an IK pass to follow the bones are written once, when it has bent the limbs.
  if (a.ikPass) poseUnwritten_ = true;
  else writePose();
  const engine::Transform& root = transform();
  rootPosition_ = root.position();
  rootRotation_ = root.rotation();
  rootScale_ = root.lossyScale();
}

// --- clips ------------------------------------------------------------------------------

RiderFigure::JointTurns RiderFigure::sampleClip(const Clip& clip, float t) {
  JointTurns out;
  out.plantFeet = clip.plantFeet;
  std::array<bool, kBoneCount> done{};
  for (const JointTrack& track : clip.joints) {
    const int b = static_cast<int>(track.bone);
    if (b < 0 || b >= kBoneCount || done[b]) continue;
    done[b] = true;
    Vector3 shift;
    engine::KeyframeMotion::sampleKeys(track.keys, clip.loop, t, shift, out.turn[b]);
    if (b == Hips) out.shift = shift;
  }
  return out;
}

RiderFigure::JointTurns RiderFigure::blend(const JointTurns& a, const JointTurns& b, float k) {
  JointTurns out;
  for (int i = 0; i < kBoneCount; ++i) out.turn[i] = lerp3(a.turn[i], b.turn[i], k);
  out.shift = lerp3(a.shift, b.shift, k);
  out.plantFeet = a.plantFeet || b.plantFeet;
  return out;
}

RiderFigure::Pose RiderFigure::turnJoints(const Pose& rest, const JointTurns& turns) {
  Pose p = rest;
  // How much each bone has turned from its rest; parents come before their children in the bone list.
  std::array<Quaternion, kBoneCount> delta;
  for (int b = 0; b < kBoneCount; ++b) {
    const int parent = kBones[b].parent;
    const Quaternion own = Quaternion::euler(turns.turn[b]);
    if (parent < 0) {
      delta[b] = own;
      p.position[b] = rest.position[b] + turns.shift;
    } else {
      delta[b] = (delta[parent] * own).normalized();
      p.position[b] = p.position[parent] + delta[parent] * (rest.position[b] - rest.position[parent]);
    }
    p.rotation[b] = (delta[b] * rest.rotation[b]).normalized();
  }
  if (turns.plantFeet) {
    // The legs bend from the moved hips back to where the feet stood; each knee bends
    // towards where the leg's turns carried it (so unmoved hips give the pose back).
    for (const Limb& l : kLimbs) {
      if (l.arm) continue;
      const Vector3 root = p.position[l.upper];
      auto ik = engine::solveTwoBoneIK(root, kBones[l.upper].length, kBones[l.lower].length, rest.position[l.end],
                                       p.position[l.lower]);
      placeLimb(p, l, root, ik.middle, ik.end);
      p.rotation[l.end] = (Quaternion::euler(turns.turn[l.end]) * rest.rotation[l.end]).normalized();
    }
  }
  return p;
}

const RiderFigure::Clip* RiderFigure::clipOfState(int state) const {
  if (state < 0 || state >= static_cast<int>(clipOfState_.size())) return nullptr;
  const int c = clipOfState_[static_cast<size_t>(state)];
  return c < 0 ? nullptr : &clips[static_cast<size_t>(c)];
}

void RiderFigure::playClips(const engine::Animator& a) {
  // Which clip each of the animator's states plays is looked up once.
  if (clipAnimator_ != &a || clipOfState_.size() != a.states.size()) {
    clipAnimator_ = &a;
    clipOfState_.assign(a.states.size(), -1);
    for (size_t s = 0; s < a.states.size(); ++s)
      for (size_t c = 0; c < clips.size(); ++c)
        if (clips[c].state == a.states[s].name) {
          clipOfState_[s] = static_cast<int>(c);
          break;
        }
  }
  const Clip* now = clipOfState(a.currentStateIndex());
  const Clip* before = clipOfState(a.previousStateIndex());
  if (!now && !before) return;
  JointTurns turns = now ? sampleClip(*now, a.stateTime()) : JointTurns{};
  // A state without a clip blends towards (or from) the pose with no turns.
  if (a.previousStateIndex() >= 0) {
    const JointTurns from = before ? sampleClip(*before, a.previousStateTime()) : JointTurns{};
    turns = blend(from, turns, a.blendWeight());
  }
  pose_ = turnJoints(pose_, turns);
}

bool RiderFigure::animatedGoal(AvatarIKGoal goal, Vector3& position, Quaternion& rotation) const {
  for (const Limb& l : kLimbs) {
    if (l.goal != goal) continue;
    // The rider's pose in the world was read once, when this pose was evaluated.
    position = rootPosition_ + rootRotation_ * Vector3::scale(rootScale_, pose_.position[l.end]);
    rotation = rootRotation_ * pose_.rotation[l.end] * restEndInverse();
    return true;
  }
  return false;
}

void RiderFigure::applyIK(const engine::Animator& a) {
  const engine::Transform& root = transform();
  const Quaternion toRider = Quaternion::inverse(root.rotation());
  bool moved = false;
  // A handlebar turned far (a full lock at walking pace) takes one grip out of the arm's reach:
  // the torso twists after the bar, half its angle, carrying the shoulders along.
  const engine::IKGoal& left = a.ikGoal(AvatarIKGoal::LeftHand);
  const engine::IKGoal& right = a.ikGoal(AvatarIKGoal::RightHand);
  if (left.positionWeight > 0 && right.positionWeight > 0) {
    const Vector3 bar = root.inverseTransformPoint(right.position) - root.inverseTransformPoint(left.position);
    const float yaw = kTorsoTwistShare * std::atan2(-bar.z, bar.x) * 57.29578f;
    if (std::fabs(yaw) > 0.01f) {
      const Quaternion twist = Quaternion::euler(0, clamp(yaw, -kMaxTorsoTwist, kMaxTorsoTwist), 0);
      const Vector3 base = pose_.position[Spine];
      pose_.rotation[Spine] = (twist * pose_.rotation[Spine]).normalized();
      pose_.position[Head] = base + twist * (pose_.position[Head] - base);
      pose_.rotation[Head] = (twist * pose_.rotation[Head]).normalized();
      for (const Limb& l : kLimbs)
        if (l.arm) pose_.position[l.upper] = limbRoot(pose_, l);
      moved = true;
    }
    // Still beyond an arm's reach: lean further forward over the bar, 5 degrees at a time.
    const Vector3 goal[2] = {root.inverseTransformPoint(left.position), root.inverseTransformPoint(right.position)};
    const float reach = 0.98f * (kBones[UpperArmL].length + kBones[LowerArmL].length);
    auto outOfReach = [&] {
      for (const Limb& l : kLimbs)
        if (l.arm && Vector3::distance(pose_.position[l.upper], goal[l.side < 0 ? 0 : 1]) > reach) return true;
      return false;
    };
    for (int step = 0; step < kMaxLeanSteps && outOfReach(); ++step) {
      const Vector3 base = pose_.position[Spine];
      const Vector3 side = pose_.rotation[Hips] * Vector3::right();
      const Quaternion lean = Quaternion::angleAxis(kLeanStep, side);
      pose_.rotation[Spine] = (lean * pose_.rotation[Spine]).normalized();
      pose_.position[Head] = base + lean * (pose_.position[Head] - base);
      pose_.rotation[Head] = (lean * pose_.rotation[Head]).normalized();
      for (const Limb& l : kLimbs)
        if (l.arm) pose_.position[l.upper] = limbRoot(pose_, l);
      moved = true;
    }
  }
  for (const Limb& l : kLimbs) {
    const engine::IKGoal& g = a.ikGoal(l.goal);
    if (g.positionWeight <= 0 && g.rotationWeight <= 0) continue;
    const Vector3 rootPos = pose_.position[l.upper];
    const Vector3 goalPos = root.inverseTransformPoint(g.position);
    const Vector3 target = lerp3(pose_.position[l.end], goalPos, g.positionWeight);
    auto ik = engine::solveTwoBoneIK(rootPos, kBones[l.upper].length, kBones[l.lower].length, target,
                                     pose_.position[l.lower]);
    const Quaternion fkEnd = pose_.rotation[l.end];
    placeLimb(pose_, l, rootPos, ik.middle, ik.end);
    const Quaternion goalEnd = (toRider * g.rotation).normalized() * restEnd();
    pose_.rotation[l.end] = Quaternion::slerp(fkEnd, goalEnd, g.rotationWeight);
    moved = true;
  }
  if (moved || poseUnwritten_) writePose();
  poseUnwritten_ = false;
}

void RiderFigure::writePose() {
  for (int b = 0; b < kBoneCount; ++b) {
    engine::GameObject* o = bones_[b].get();
    if (!o) continue;
    const BoneDef& d = kBones[b];
    if (d.mass > 0) {
      o->transform().setLocalPosition(pose_.position[b]);
      o->transform().setLocalRotation(pose_.rotation[b]);
    } else {
      // Hands and feet hang under the forearm and the shin.
      const Quaternion inv = Quaternion::inverse(pose_.rotation[d.parent]);
      o->transform().setLocalPosition(inv * (pose_.position[b] - pose_.position[d.parent]));
      o->transform().setLocalRotation((inv * pose_.rotation[b]).normalized());
    }
  }
}

// --- building the body -------------------------------------------------------------------

engine::Rigidbody* RiderFigure::body(int b) const {
  engine::GameObject* o = bone(b);
  return o && kBones[b].mass > 0 ? o->getComponent<engine::Rigidbody>() : nullptr;
}

void RiderFigure::onCreated() {
  buildBones();
  buildGear();
  dress();
  // The ragdoll's joints take the standing pose as their rest.
  pose_ = buildPose(poseParams("Stand", 0, 0));
  writePose();
  addRagdoll();
  pose_ = buildPose(poseParams("Riding", 0, 0));
  writePose();
}

void RiderFigure::buildBones() {
  engine::World& w = world();
  for (int b = 0; b < kBoneCount; ++b) {
    const BoneDef& d = kBones[b];
    engine::GameObject* parent = d.mass > 0 ? gameObject() : bones_[d.parent].get();
    // A bone the prefab already declares (so scenes can point at it) is used as it is.
    engine::GameObject* o = parent->find(d.name);
    if (!o) o = w.createObject(d.name, parent);
    o->setLayer(gameObject()->layer());
    bones_[b].reset(o);
    if (o->getComponent<engine::MeshRenderer>()) continue;
    if (!model.empty() && dressModel(b)) continue;
    auto* mr = o->addComponent<engine::MeshRenderer>();
    skins_[b].reset(mr);
    mr->center = d.centre;
    switch (d.shape) {
      case Shape::Capsule:
        mr->shape = engine::MeshShape::Capsule;
        mr->radius = d.radius;
        mr->height = d.length;
        mr->segments = 12;
        break;
      case Shape::Sphere:
        mr->shape = engine::MeshShape::Sphere;
        mr->radius = d.radius;
        mr->segments = 14;
        break;
      case Shape::Box:
        mr->shape = engine::MeshShape::Box;
        mr->size = d.box;
        break;
    }
    mr->material = d.paint == Paint::Helmet ? helmet : d.paint == Paint::Gloves ? gloves : suit;
  }
}

bool RiderFigure::dressModel(int bone) {
  std::string error;
  engine::GameObject* part =
      engine::ModelLibrary::instantiate(world(), bones_[bone].get(), model + ":" + kBones[bone].name, "Model", error);
  if (!part) {
    // Said once per figure: the plain shapes stand in.
    if (bone == 0) engine::log_error("RiderFigure on " + gameObject()->path() + ": " + error);
    return false;
  }
  for (engine::MeshRenderer* mr : part->getComponentsInChildren<engine::MeshRenderer>(true)) {
    const std::string& n = mr->material.name;
    const int slot = n == "suit" ? 0 : n == "helmet" ? 1 : n == "gloves" || n == "boots" ? 2 : n == "panel" ? 3 : -1;
    modelSkins_.push_back({engine::Handle<engine::MeshRenderer>(mr), slot});
  }
  return true;
}

void RiderFigure::buildGear() {
  engine::World& w = world();
  // Plain shapes on the head and torso bones (no colliders: the ragdoll keeps the bones' own).
  auto part = [&](int bone, const char* name, const Vector3& at, const Vector3& size, const Vector3& euler) {
    engine::GameObject* parent = bones_[bone].get();
    if (!parent) return engine::Handle<engine::GameObject>();
    engine::GameObject* o = parent->find(name);
    if (!o) {
      o = w.createObject(name, parent);
      o->setLayer(gameObject()->layer());
      o->transform().setLocalPosition(at);
      o->transform().setLocalRotation(Quaternion::euler(euler.x, euler.y, euler.z));
      auto* mr = o->addComponent<engine::MeshRenderer>();
      mr->shape = engine::MeshShape::Box;
      mr->size = size;
    }
    return engine::Handle<engine::GameObject>(o);
  };
  // The head's sphere has radius 0.13 about (0, 0.15, 0); the torso box is 0.34 x 0.40 x 0.20.
  visor_ = part(Head, "Gear_Visor", {0, 0.165f, 0.112f}, {0.2f, 0.075f, 0.04f}, {-8, 0, 0});
  if (auto* mr = visor_ ? visor_->getComponent<engine::MeshRenderer>() : nullptr)
    mr->material.color = engine::Color{0.05f, 0.06f, 0.09f, 1};
  peak_ = part(Head, "Gear_Peak", {0, 0.25f, 0.13f}, {0.17f, 0.02f, 0.16f}, {-15, 0, 0});
  hump_ = part(Spine, "Gear_Hump", {0, 0.36f, -0.13f}, {0.2f, 0.14f, 0.08f}, {10, 0, 0});
  stripes_[0] = part(Spine, "Gear_StripeL", {-0.07f, 0.2f, 0.102f}, {0.045f, 0.4f, 0.01f}, {0, 0, 0});
  stripes_[1] = part(Spine, "Gear_StripeR", {0.07f, 0.2f, 0.102f}, {0.045f, 0.4f, 0.01f}, {0, 0, 0});
}

void RiderFigure::addRagdoll() {
  for (int b = 0; b < kBoneCount; ++b) {
    const BoneDef& d = kBones[b];
    engine::GameObject* o = bones_[b].get();
    if (d.mass <= 0 || !o || o->getComponent<engine::Rigidbody>()) continue;
    auto rb = std::make_unique<engine::Rigidbody>();
    rb->mass = d.mass;
    rb->centerOfMass = d.centre;  // mid-bone, so gravity swings a limb about its joint
    rb->isKinematic = true;
    rb->drag = 0.05f;
    rb->angularDrag = 0.8f;
    engine::Component::initType<engine::Rigidbody>(*rb);
    o->addComponent(std::move(rb));

    std::unique_ptr<engine::Collider> col;
    if (d.shape == Shape::Box) {
      auto c = std::make_unique<engine::BoxCollider>();
      c->size = d.box;
      engine::Component::initType<engine::BoxCollider>(*c);
      col = std::move(c);
    } else if (d.shape == Shape::Sphere) {
      auto c = std::make_unique<engine::SphereCollider>();
      c->radius = d.radius;
      engine::Component::initType<engine::SphereCollider>(*c);
      col = std::move(c);
    } else {
      auto c = std::make_unique<engine::CapsuleCollider>();
      c->radius = d.radius;
      c->height = d.length;
      c->direction = 1;
      engine::Component::initType<engine::CapsuleCollider>(*c);
      col = std::move(c);
    }
    col->center = d.centre;
    col->friction = 0.8f;
    col->setEnabled(false);  // the ragdoll is off until a crash
    o->addComponent(std::move(col));
  }
  for (int b = 0; b < kBoneCount; ++b) {
    const BoneDef& d = kBones[b];
    engine::GameObject* o = bones_[b].get();
    if (!o || d.joint == JointKind::None || !body(d.parent)) continue;
    if (d.joint == JointKind::ConeTwist && !o->getComponent<engine::ConeTwistJoint>()) {
      auto j = std::make_unique<engine::ConeTwistJoint>();
      j->connectedBody.reset(body(d.parent));
      j->swingSpan1 = d.limitA;
      j->swingSpan2 = d.limitB;
      j->twistSpan = d.limitC;
      engine::Component::initType<engine::ConeTwistJoint>(*j);
      o->addComponent(std::move(j));
    } else if (d.joint == JointKind::Hinge && !o->getComponent<engine::HingeJoint>()) {
      auto j = std::make_unique<engine::HingeJoint>();
      j->connectedBody.reset(body(d.parent));
      j->minAngle = d.limitA;
      j->maxAngle = d.limitB;
      engine::Component::initType<engine::HingeJoint>(*j);
      o->addComponent(std::move(j));
    }
  }
}

}  // namespace game
