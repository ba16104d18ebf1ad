// Builds a level from its track recipe: the walk of the pieces becomes the
// level's children, in the level object's own frame:
//   "Track"           one smooth mesh with its static collider (TrackStrip)
//   "Barriers"        walls along walled edges (circuit), "Scenery" the theme's dressing,
//                     with brake boards and rows of guidance arrows (Arrow_Manager) at marked curves
//   "Checkpoint_N"    trigger volumes tagged "Checkpoint", where the recipe asks
//   "DeadZone_N"      trigger volumes tagged "DeadZone" under every gap and beside
//                     every edge a bike can fall off, and past both ends
//   "Finish"          trigger volume tagged "Finish" across the finish line
//   "StartPoint"      where the bike's root stands at the start, facing along the track
//   "FinishPoint"     on the finish line
//   "CamPos_1".."3"   the intro shots: the whole level, its first hard part, behind the start
//   "Nitro_N"         nitro pickups: a trigger volume with Nitro_Script and a canister
// and fills the level's Level_Stats and the recipe's racing line.
#pragma once

namespace game {

class TrackRecipe;

class LevelBuilder {
 public:
  static constexpr float kRideHeight = 0.7f;     // m, the bike's root above the surface when it stands on it
  static constexpr float kDeadZoneBelow = 1.0f;  // m, dead zones start this far below the surface they guard
  static constexpr float kDeadZoneDepth = 40;    // m, how far down they reach
  static constexpr float kDeadZoneReach = 12;    // m, how far out beside an edge

  // Creates the objects once; when they exist already (a level shown again, a
  // copy of a built level) it only links them to Level_Stats again.
  static void build(TrackRecipe& recipe);
};

}  // namespace game
