// On an opponent's bike: rides it along an AI_Path by writing the bike's
// throttle, steering and nitro inputs every frame, as a player would. It
// steers at the current node, caps its speed by how hard it steers (the bands
// of AI_Bike_Settings), obeys the brake and boost nodes, moves on node by node,
// and puts itself back on the path when it is stuck or has fallen off.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class AI_Bike_Settings;
class AI_Path;
class BikeControl;
class Node_Speed_Info;

class AI_Movement : public engine::Component {
 public:
  // --- fields, in declaration order (scene settings and run-time state) ---
  engine::Handle<BikeControl> myBC;         // the rider's bike, found on this object at start
  engine::Handle<AI_Path> myPath;           // the path to follow (scene)
  float nodeFollowDistance = 0.1f;          // m, reach distance; replaced at start from the difficulty level
  float maxLeavableDist = 10;               // m, a node behind the rider and closer than this counts as passed
  int32_t currentIndex = 0;                 // index of the node steered at
  engine::Handle<engine::GameObject> curTarget;  // the node steered at, refreshed each frame
  float speed = 0.1f;                       // throttle command -1..1: 1 full throttle, -1 brake/reverse
  float maxAllowedSpeed = 0;                // speed units, the rider's cap (the bike's multiplied forward limit)
  float fallDistance = 0;                   // m of height to the current node at which the rider has fallen off, > 0 (scene)
  float waitTime = 0;                       // s, copied from the difficulty level
  float timer = 0;                          // s left before a slow rider is reset
  float originalBikeMaxSpeed = 0;           // speed units, the multiplied forward limit recorded at start
  bool forcedDecrease = false;              // a brake node is in force: throttle -1
  bool forcedIncrease = false;              // a boost node is in force: the cap is lifted
  int32_t Skill = 1;                        // difficulty level, 1-based index into the settings' levels
  int32_t startIndex = 0;                   // node the rider starts at
  int32_t endIndex = 0;                     // number of nodes, set at start
  bool completedRace = false;               // every node is passed
  bool useSpeedUp = true;                   // obey Increase nodes
  bool useSpeedDown = true;                 // obey Decrease nodes
  engine::Handle<AI_Bike_Settings> abs;     // the rider's difficulty settings, found on this object at start
  bool startRacing = true;                  // the rider moves only while set
  bool enablePositionLogging = false;       // writes the node log lines
  int32_t lastCurrentIndex = 0;             // currentIndex at the previous reset
  float turnMag = 1.5f;                     // steering gain

  // --- operations ---
  // Back on the start node, stopped and waiting for the race to start.
  void ReInitializeAI();

  // Resets since the scene was loaded (for the run report).
  int resetCount() const { return resets_; }

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onPhysicsStep() override;

 private:
  void setUp();
  void ManageSpeed();
  bool requireReseting() const;
  void ResetPosition();
  engine::Sequence RemoveNodeDecreaseEffect(float brakeTime);
  // Applies a node's speed instruction (when it has one and the flag allows it).
  void applySpeedInfo(const Node_Speed_Info& info);
  // The node's world position, or the rider's own when the node is missing.
  engine::Vector3 nodePosition(int32_t index) const;
  // Hidden, placed `lift` m over node `at` facing node `facing`, shown again (the body comes back at rest).
  void placeAt(int32_t at, int32_t facing);
  void reviveRider();

  bool setUp_ = false;   // the start-up (and the one multiplication of the bike's tuning) has run
  int resets_ = 0;       // resets so far
};

}  // namespace game
