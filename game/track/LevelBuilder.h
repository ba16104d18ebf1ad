// Builds a level from its track recipe: the walk of the pieces becomes the
// level's children, in the level object's own frame:
//   "Track"           one smooth mesh with its static collider (TrackStrip)
//   "Barriers"        walls along walled edges (circuit), drawn whole, colliding as
//                     "Run_N" children (one side's unbroken stretch each); "Scenery" the theme's dressing,
//                     with brake boards and rows of guidance arrows (Arrow_Manager) at marked curves
//   "Checkpoint_N"    trigger volumes tagged "Checkpoint", where the recipe asks
//   "DeadZone_N"      trigger volumes tagged "DeadZone" under every gap and beside
//                     every edge a bike can fall off, and past both ends
//   "Finish"          trigger volume tagged "Finish" across the finish line
//   "StartPoint"      where the bike's root stands at the start, facing along the track
//   "FinishPoint"     on the finish line
//   "CamPos_1".."3"   the intro shots: the whole level, its first hard part, behind the start
//   "Nitro_N"         nitro pickups: a trigger volume with Nitro_Script and a canister
// and fills an opponent's AI_Path that the scene left empty with "Node_N"
// children along the racing line (in the opponent's lane left of the centre, brake nodes where the
// line starts to slow, boost nodes where open road begins), and fills the level's Level_Stats and the recipe's racing line.
#pragma once

namespace game {

class AI_Path;
class TrackRecipe;

class LevelBuilder {
 public:
  static constexpr float kRideHeight = 0.7f;     // m, the bike's root above the surface when it stands on it
  static constexpr float kDeadZoneBelow = 1.0f;  // m, dead zones start this far below the surface they guard
  static constexpr float kDeadZoneDepth = 40;    // m, how far down they reach
  static constexpr float kDeadZoneReach = 12;    // m, how far out beside an edge
  static constexpr float kLaneShare = -0.25f;    // of the width, how far beside the centre line the opponent rides (+ right, - left)
  static constexpr float kLaneEdgeClear = 1.5f;  // m, the least room the lane leaves to the edge
  static constexpr float kNodeBrakeG = 0.8f;     // g, the braking a brake node's time is measured with (the bike brakes harder: the opponent keeps some in hand)
  static constexpr float kHoldShare = 0.12f;      // of the time between two nodes of a held section, spent braking
  static constexpr float kOpponentAccel = 8;     // m/s^2, how fast an opponent is expected to gather speed from the start
  static constexpr float kOpponentTopKmh = 160;  // km/h, the fastest an opponent is expected to come into a braking zone
  // Physics layers. Thrown volcano rocks meet the road, the scenery and the
  // bikes, but neither each other nor the dead zones, which only the bikes
  // need: a rock that misses the road falls through 40 m of dead zone.
  static constexpr int kDeadZoneLayer = 21;
  static constexpr int kDebrisLayer = 22;

  // Creates the objects once; when they exist already (a level shown again, a
  // copy of a built level) it only links them to Level_Stats again.
  static void build(TrackRecipe& recipe);
  // Makes the path's nodes "Node_0".. from the recipe's racing line (world frame).
  static void placeNodes(const TrackRecipe& recipe, AI_Path& path);
  // s of braking from `fromKmh` down to `toKmh` at kNodeBrakeG; 0 when not slower.
  static float brakeTimeFor(float fromKmh, float toKmh);
};

}  // namespace game
