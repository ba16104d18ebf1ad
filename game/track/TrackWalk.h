// The walk of a track recipe: its pieces laid one after the other along one
// centre line (position, heading, height, bank), each starting where the last
// ended. The walk is pure geometry in the level's own frame; the level builder
// turns it into objects, and the racing line comes from it too.
//
// The track starts with a short apron behind the level's origin; the start is
// at the origin, heading along +z, on the surface at height 0.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/track/TrackPiece.h"

namespace game {

// One point of the centre line.
struct TrackPoint {
  engine::Vector3 position;                        // m, level frame, the middle of the riding surface
  float heading = 0;                               // deg, 0 along +z, + turned to the right
  float bank = 0;                                  // deg, + lifts the left edge
  float width = 8;                                 // m, across the surface
  float distance = 0;                              // m along the centre line from the start of the apron
  float curvature = 0;                             // 1/m, + turning right
  bool walled = false;                             // barriers or railings hold the bike on at both edges
  bool newRun = false;                             // the surface does not join the point before (a gap or a joint)
  int piece = -1;                                  // index of the recipe piece, -1 for the start apron
  TrackPieceKind kind = TrackPieceKind::Straight;  // kind of that piece; plain track (Straight) where a plank or bridge ends

  engine::Vector3 forward() const;  // unit, along the line
  engine::Vector3 right() const;    // unit, level, to the right of the line
  // The surface's edge: -1 left, +1 right (banks raise or lower it).
  engine::Vector3 edge(float side) const;
};

// A kicker's gap: where it is and the speed it needs.
struct TrackJump {
  int piece = -1;       // index of the kicker piece
  TrackPoint lip;       // the kicker's top edge
  TrackPoint landing;   // the landing's top edge
  float gap = 0;        // m, flat distance lip to landing
  float floorY = 0;     // m, height of the track before the kicker (and after the landing)
  float angle = 0;      // deg, slope at the lip
  float needKmh = 0;    // km/h, the least take-off speed that carries the bike over
  float suggestKmh = 0; // km/h, the speed that lands it well onto the landing's face
};

// A place the recipe marks: checkpoint, nitro pickup, finish line.
struct TrackMark {
  int piece = -1;  // index of the piece
  TrackPoint at;   // where, on the centre line (nitro: moved across by its offset)
};

// One node of the racing line.
struct RacingNode {
  engine::Vector3 position;  // m, level frame while walking; world once the level is built
  float speedKmh = 0;        // km/h, suggested speed through the node, > 0
  bool brake = false;        // slow down here for what comes (a tight curve, a plank, a jump)
  bool boost = false;        // open road ahead: nitro is welcome
  float jumpKmh = 0;         // km/h, on a kicker's lip: the least speed that clears the gap (else 0)
  float heading = 0;         // deg, the centre line's heading at the node (level frame), + to the right
  float bank = 0;            // deg, the surface's bank at the node, + lifts the left edge
  float width = 8;           // m, the surface's width at the node
  float distance = 0;        // m along the centre line from the start of the apron
  TrackPieceKind kind = TrackPieceKind::Straight;  // kind of the piece the node lies on
  float limitKmh = 0;        // km/h, the most the node allows with what lies ahead (grip, crests, jumps), however fast the bike came
};

// A recipe the walk cannot lay out: the piece's index and what is wrong.
struct TrackWalkError : std::invalid_argument {
  TrackWalkError(int pieceIndex, const std::string& what) : std::invalid_argument(what), piece(pieceIndex) {}
  int piece;  // index of the piece, -1 for the recipe as a whole
};

class TrackWalk {
 public:
  // Tuning of the walk and the racing line.
  static constexpr float kApron = 10;          // m of track behind the start
  static constexpr float kSideGrip = 0.7f;     // g of side grip the line plans curves with
  static constexpr float kBrakeG = 0.5f;       // g of braking it plans with
  static constexpr float kAccel = 4.0f;        // m/s^2 of acceleration it plans with
  static constexpr float kTopKmh = 140;        // km/h, the fastest the line asks for
  static constexpr float kPlankKmh = 45;       // km/h, the speed on a narrow plank
  static constexpr float kGravity = 9.81f;     // m/s^2
  // m/s^2 an airborne bike falls with: gravity plus the bike's own push down in
  // the air (10 kN for each of its two wheels on a 500 kg body). Measured on the
  // Enduro: a 15 deg lip at 107 km/h carries it 10.5 m, at 84 km/h 6.7 m.
  static constexpr float kJumpGravity = 9.81f + 2 * 10000.0f / 500.0f;
  static constexpr float kRampLoad = 22;       // m/s^2, the most a kicker's curl may press the bike down at its speed

  // Walks `pieces` for a track `width` m wide; `walls` puts barriers along its edges
  // (planks and gaps excepted). Throws TrackWalkError ("kicker: ...") for a
  // recipe that cannot be ridden.
  static TrackWalk walk(const std::vector<TrackPiece>& pieces, float width, bool walls);

  std::vector<TrackPoint> points;       // the centre line in riding order
  std::vector<TrackJump> jumps;         // every kicker's gap
  std::vector<TrackMark> checkpoints;   // in riding order
  std::vector<TrackMark> nitros;        // in riding order
  std::vector<TrackMark> hazards;       // hazard marks in riding order (the piece tells the kind)
  TrackMark finish;                     // the finish line
  TrackPoint end;                       // the last point of the walk (the run-out's end)
  std::vector<RacingNode> racingLine;   // level frame

  // m, the lowest height of the riding surface (banked edges included).
  float lowestY() const;
  // Bounds of the surface's centre line, m.
  void bounds(engine::Vector3& lo, engine::Vector3& hi) const;

 private:
  void planRacingLine(const std::vector<TrackPiece>& pieces);
};

}  // namespace game
