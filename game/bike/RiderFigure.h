// The rider's body: a procedural figure of capsules and boxes on a bone
// hierarchy, posed by the animator's state ("Riding" leans with "right" and
// crouches with "speed", "Air" stands on the pegs for "grounded" false,
// "Stand" for everything else), bent by two-bone IK to the animator's goals,
// and a ragdoll of rigid bodies joined by cone-twist and hinge limits that
// stays kinematic while the rider rides. States may also carry a keyframed
// clip of joint turns (the garage rider's idles), played on top of the pose
// and cross-faded with the animator's transitions.
//
// The body bones are children of the rider object (hands and feet hang under
// the forearms and shins), so a crashed rider's bones fly apart from the
// rider object, which stays where it was thrown off.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/anim/AnimationRig.h"
#include "engine/anim/KeyframeMotion.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {
class MeshRenderer;
class Rigidbody;
}

namespace game {

class RiderFigure : public engine::Component, public engine::AnimationRig {
 public:
  enum Bone : int {
    Hips, Spine, Head,
    UpperArmL, LowerArmL, HandL,
    UpperArmR, LowerArmR, HandR,
    UpperLegL, LowerLegL, FootL,
    UpperLegR, LowerLegR, FootR,
    kBoneCount
  };

  // Where every bone is, in the rider object's frame: the joint position and
  // a rotation whose +y runs along the bone.
  struct Pose {
    std::array<engine::Vector3, kBoneCount> position;     // m, rider frame
    std::array<engine::Quaternion, kBoneCount> rotation;  // rider frame
  };

  // The few numbers a pose is made from; states blend by blending these.
  struct PoseParams {
    engine::Vector3 hips;                  // m, rider frame, the hip centre
    float pelvisPitch = 0;                 // deg, + tips the pelvis forward
    float spinePitch = 0;                  // deg, + tips the torso forward (rider frame)
    float roll = 0;                        // deg, torso roll, + tips the top to the left
    float headPitch = 0;                   // deg, + looks down
    float headYaw = 0;                     // deg, + looks right
    std::array<engine::Vector3, 2> hand;   // m, rider frame, where the hands reach (left, right)
    std::array<engine::Vector3, 2> foot;   // m, rider frame, where the feet reach (left, right)
    std::array<engine::Vector3, 2> knee;   // m, rider frame, points the knees bend towards
    std::array<engine::Vector3, 2> elbow;  // m, rider frame, points the elbows bend towards
  };

  // One rider outfit of the garage: its colours and the gear that gives it its shape.
  struct Outfit {
    engine::Material suit;    // torso, arms and legs
    engine::Material helmet;  // head
    engine::Material gloves;  // hands and boots
    engine::Material accent;  // stripes, helmet peak and the leathers' hump
    bool visor = false;       // full-face helmet: a dark visor across the front
    bool peak = false;        // motocross helmet: a peak over the eyes
    bool hump = false;        // racing leathers: an aero hump behind the neck
    bool stripes = false;     // two stripes down the front of the suit
    void reflect(engine::Reflector& r);
  };

  // Keys that turn one joint, and everything hanging on it, for a clip. A key's
  // rotation is an Euler turn in deg about the figure's own axes as it stands
  // at rest (x + tips forward, y + turns to the right, z + tips the top to the
  // left), applied before the turns of the joints above it, which carry it
  // along. A key's position moves the whole body (m, rider frame) and counts
  // for the hips only.
  struct JointTrack {
    Bone bone = Hips;                               // the joint turned
    std::vector<engine::KeyframeMotion::Key> keys;  // eased from key to key, the last held
    void reflect(engine::Reflector& r);
  };
  // A keyframed motion of the joints that plays while the animator is in `state`.
  struct Clip {
    std::string state;               // animator state it belongs to
    std::vector<JointTrack> joints;  // the first track for a joint counts
    bool loop = false;               // each track starts again after its last key
    bool plantFeet = true;           // the legs bend so the feet stay where the pose put them
    void reflect(engine::Reflector& r);
  };
  // The turns of every joint at one moment of a clip (or a blend of two clips).
  struct JointTurns {
    std::array<engine::Vector3, kBoneCount> turn{};  // deg, Euler turn per bone (see JointTrack)
    engine::Vector3 shift;                           // m, rider frame, the whole body's move
    bool plantFeet = false;                          // the feet stay where the pose put them
  };

  // Settings.
  std::string model;         // the body under content/models ("riders/Rider"): a node per bone, hung on it; "" = plain shapes
  engine::Material suit;     // torso, arms and legs (the look when no outfit is worn)
  engine::Material helmet;   // head
  engine::Material gloves;   // hands and boots
  float leanAngle = 14;      // deg of torso roll into the turn at full steering ("right" +-1)
  float crouchSpeed = 120;   // speed units at which the rider is fully crouched
  std::vector<Outfit> outfits;  // the garage's outfits, by outfit index ("RI_Las")
  int outfit = -1;           // index into outfits worn; -1 (or out of range) = suit, helmet and gloves above
  std::vector<Clip> clips;   // keyframed joint motions by animator state; the first clip for a state counts

  // Puts on outfit `index` (-1 or out of range: the plain suit); takes effect at once on a built figure.
  void setOutfit(int index);
  // The outfit worn, or null for the plain suit.
  const Outfit* wornOutfit() const;

  static const char* boneName(int bone);
  // The pose numbers of a state for the animator's parameters (unknown states stand).
  PoseParams poseParams(const std::string& state, float speed, float right) const;
  static PoseParams blend(const PoseParams& a, const PoseParams& b, float k);
  // Builds the bones from pose numbers (limbs reach their targets by two-bone IK).
  static Pose buildPose(const PoseParams& params);
  // A clip's joint turns `t` s into its state.
  static JointTurns sampleClip(const Clip& clip, float t);
  // Turns from a to b by k (0 = a, 1 = b).
  static JointTurns blend(const JointTurns& a, const JointTurns& b, float k);
  // A pose with its joints turned: each bone carries the bones hanging on it.
  static Pose turnJoints(const Pose& pose, const JointTurns& turns);
  // The pose last written to the bones.
  const Pose& pose() const { return pose_; }
  engine::GameObject* bone(int b) const { return bones_[b].get(); }
  // Length of a bone from its joint to the next, m.
  static float boneLength(int b);
  // The body of a bone (empty for hands and feet).
  engine::Rigidbody* body(int b) const;

  void reflect(engine::Reflector& r) override;
  void onCreated() override;

  // AnimationRig.
  void evaluatePose(const engine::Animator& animator) override;
  void applyIK(const engine::Animator& animator) override;
  bool animatedGoal(engine::AvatarIKGoal goal, engine::Vector3& position, engine::Quaternion& rotation) const override;

 private:
  void buildBones();
  void buildGear();
  void dress();
  void addRagdoll();
  void writePose();
  void playClips(const engine::Animator& animator);
  const Clip* clipOfState(int stateIndex) const;

  std::array<engine::Handle<engine::GameObject>, kBoneCount> bones_;  // bone objects by Bone
  std::array<engine::Handle<engine::MeshRenderer>, kBoneCount> skins_;  // each bone's renderer made by the figure (empty when the prefab brought its own)
  // A renderer of the model's body and the outfit slot its material takes the colour of.
  struct ModelSkin {
    engine::Handle<engine::MeshRenderer> renderer;  // on a part hung on a bone
    int slot = 0;                                   // 0 suit, 1 helmet, 2 gloves and boots, 3 panels (the accent), -1 its own
  };
  std::vector<ModelSkin> modelSkins_;  // every renderer of the model's body
  bool dressModel(int bone);           // hangs the model's part for `bone` on it; false when there is none
  // The outfit gear, made once and shown per outfit.
  engine::Handle<engine::GameObject> visor_;          // under Head
  engine::Handle<engine::GameObject> peak_;           // under Head
  engine::Handle<engine::GameObject> hump_;           // under Spine
  std::array<engine::Handle<engine::GameObject>, 2> stripes_;  // under Spine, left and right
  Pose pose_;                                                        // last pose evaluated (and written, but for poseUnwritten_)
  bool poseUnwritten_ = false;                                       // pose_ awaits the IK pass, which writes the bones once
  engine::Vector3 rootPosition_;                                     // m, world position of the rider object at the last pose
  engine::Quaternion rootRotation_;                                  // world rotation of the rider object at the last pose
  engine::Vector3 rootScale_{1, 1, 1};                               // world scale of the rider object at the last pose
  const engine::Animator* clipAnimator_ = nullptr;                   // the animator clipOfState_ was made for
  std::vector<int> clipOfState_;                                     // index into clips per animator state, -1 = none
};

}  // namespace game
