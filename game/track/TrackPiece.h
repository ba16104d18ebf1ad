// One piece of a track recipe, as a level's scene file writes it: a pace note
// with one kind key, e.g. {"curve": {"radius": 40, "angle": -90, "bank": 10}}
// or {"kicker": {"height": 2, "angle": 18}, "gap": 10, "landing": {"angle": 20}}.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace game {

enum class TrackPieceKind : int {
  Straight, Curve, Climb, Drop, Kicker, Bridge, Plank, Checkpoint, Nitro, Finish,
  // Hazards: marks on the track where the level builder puts one (they lay no track of their own).
  Boulder, Logs, Landslide, Windmill, FerrisWheel, Crushers, Volcano, Water, Crates
};

struct TrackPiece {
  TrackPieceKind kind = TrackPieceKind::Straight;  // which piece
  float length = 0;          // m along the line: straight, climb, drop, bridge, plank; finish: run-out after the line
  float radius = 0;          // m, curve: radius of the centre line, >= the track width
  float angle = 0;           // deg, curve: turn, + right, - left; kicker: slope at the lip
  float bank = 0;            // deg, curve: lean of the surface into the turn at its middle, 0..40
  float rise = 0;            // m, climb: height gained; drop: height lost; > 0
  float height = 0;          // m, kicker: lip above the track before it, > 0
  float gap = 0;             // m, kicker: flat distance from the lip to the landing's top, > 0
  float landingAngle = 0;    // deg, kicker: slope of the landing's face, down from its top
  float width = 0;           // m, plank: its width; bridge: its deck (0: the track's width)
  bool rails = true;         // bridge: railings along both sides
  bool swinging = false;     // logs: swing from the start on their own (false: a challenge sets them off)
  bool rolls = false;        // boulder: a round stone on the road `height` m up that rolls when the bike passes the mark
  float bomb = 0;            // m, volcano: where along the track from the mark a lava bomb drops as the bike passes (0: none)
  float offset = 0;          // m, nitro: across the track from the centre line, + right; boulder: where it lands across;
                             // landslide, volcano: the side and distance of the slope or the cone (+ right)
  // Hazards (the fields each takes are listed in TrackPiece.cpp's parse).
  float ahead = 0;           // m along the track from the mark: boulder: where it lands; logs, crushers: the first one
  float size = 0;            // m, boulder: edge of the rock; ferris wheel: radius; water: depth over the track
  float speed = 0;           // deg/s, windmill and ferris wheel: turn (0: turned by the challenge); s, logs, crushers: one cycle
  float spacing = 0;         // m between logs or crushers
  float timeGap = 0;         // s, landslide: between stones; volcano: shortest pause between throws
  int count = 0;             // logs, crushers: how many; landslide: stones; crates: how many across
  float pace = 0;            // km/h, crushers: the steady speed at which each one is met at the same point of its cycle
  float phase = 0;           // s, logs, crushers: how far into its cycle the first one starts; windmill: deg of the rotor

  // Whether the kind is a hazard mark.
  static bool isHazard(TrackPieceKind k) { return k >= TrackPieceKind::Boulder; }

  // The name scene files use for the kind.
  static const char* kindName(TrackPieceKind k);
  const char* name() const { return kindName(kind); }

  // Reads one piece. Throws std::invalid_argument with what is wrong (the
  // kind is named once it is known) for a piece that cannot be built.
  static TrackPiece parse(const nlohmann::json& j, float trackWidth);
};

}  // namespace game
