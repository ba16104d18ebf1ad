// The land round a level, made from its track's walk, its theme and a seed:
// a height field of seeded value noise shaped per theme, kept low wherever a
// bike can be (the surface, its run-offs and the dead zones beside and under
// it), coloured by slope and height. It is laid as square patches under a
// "Terrain" object: patches near the track are finely gridded and collide;
// farther ones are drawn only, more coarsely the farther they lie. Beside a water track each fine
// patch carries its piece of the sea ("Sea"), gridded for the waves.
//
// Themes:
//   Water   sea floor of low dunes (10..16 m under the surface), sand banks
//           rising to just under it, rocky islands with cliffs, more of them
//           close to the route, whose faces rise steeply beyond its run-off
//   Canyon  the canyon floor far below the ledges with a winding dry riverbed,
//           eroded walls in strata rising steeply from beyond the run-off to
//           mesas above the track, scree at the walls' feet
//   Circuit the field at the embankment's foot, gravel run-offs beside the
//           track, rolling grass hills beyond
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "game/track/TrackRecipe.h"

namespace engine {
class GameObject;
struct MeshData;
}

namespace game {

class TrackWalk;

class TerrainBuilder {
 public:
  static constexpr float kPatch = 64;           // m, side of a patch
  static constexpr float kNearCell = 4;         // m, grid step of patches near the track
  static constexpr float kMidCell = 8;          // m, grid step of the fine patches beyond collider reach
  static constexpr float kFarCell = 16;         // m, grid step of the others
  static constexpr float kFineReach = 128;      // m from the track within which patches are 64 m ones
  static constexpr float kColliderReach = 64;   // m from the track within which patches collide
  static constexpr float kMargin = 320;         // m of land beyond the track's bounds
  static constexpr float kRunOff = 14;          // m beyond an edge kept clear (the dead zones' reach and more)
  static constexpr float kClearBelow = 2.5f;    // m, the least depth of the land under the surface within the run-off

  // `floorY` m, level frame: the lowest the theme's land goes (the canyon's floor, the circuit's field).
  TerrainBuilder(const TrackWalk& walk, TrackTheme theme, uint32_t seed, float floorY);

  // m, level frame: the land's height at (x, z).
  float height(float x, float z) const;
  // m: how far (x, z) lies beyond the nearest edge of the track (negative over
  // it), and that place's surface height; a large distance when far away.
  float distanceToTrack(float x, float z, float* surfaceY = nullptr) const;
  // The patches' centres (level frame, y 0) in a fixed order, and whether each is near enough to collide.
  struct Patch {
    engine::Vector2 centre;  // m, x and z
    float cell = 0;          // m, grid step
    bool collides = false;   // has a collider
  };
  const std::vector<Patch>& patches() const { return patches_; }
  // The drawn mesh of a patch (with skirts that hide the joints between grid steps).
  engine::MeshData patchMesh(const Patch& p) const;
  // The sea over a fine patch (Water), its vertex alpha low where foam shows.
  engine::MeshData seaMesh(const Patch& p) const;
  // Adds "Terrain" with its patches ("Patch_N") under `level`, switched off; returns it.
  engine::GameObject* build(engine::GameObject* level) const;

 private:
  struct Segment {
    engine::Vector2 a, b;  // m, x and z of the ends
    float ya = 0, yb = 0;  // m, surface heights at the ends
    float halfWidth = 0;   // m
  };
  // The theme's land before the track's clearance; `d` and `surfaceY` as distanceToTrack gives them.
  float natural(float x, float z, float d, float surfaceY) const;
  float heightAt(float x, float z, float d, float surfaceY) const;
  float fbm(float x, float z, int octaves, uint32_t salt) const;
  float valueNoise(float x, float z, uint32_t salt) const;
  engine::Color colour(float x, float z, float y, float slopeUp, float beyondEdge) const;

  TrackTheme theme_;
  uint32_t seed_;
  float floorY_;                          // m
  float rise_ = 1;                        // m of height per m beyond the run-off the land may climb
  std::vector<Segment> segments_;         // the centre line in pieces of about 4 m
  std::vector<std::vector<int>> buckets_; // segment indices by 32 m cell
  engine::Vector2 gridLo_;                // m, corner of the bucket grid
  int gridW_ = 0, gridH_ = 0;             // bucket cells across
  std::vector<Patch> patches_;
};

}  // namespace game
