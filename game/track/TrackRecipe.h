// A level's track, written as a recipe: a readable list of pieces (straights,
// curves, climbs and drops, kickers with their gap and landing, bridges,
// planks, checkpoints, nitro places and the finish) laid one after the other
// from the level object's origin along +z. The recipe is checked when the
// scene is read, so a level that cannot be built stops the load; the level
// itself is built the first time it is shown (see LevelBuilder).
//
//   { "type": "TrackRecipe", "width": 8, "theme": "water",
//     "pieces": [ { "straight": 40 },
//                 { "curve": { "radius": 40, "angle": 90, "bank": 10 } },
//                 { "checkpoint": {} },
//                 { "kicker": { "height": 2, "angle": 18 }, "gap": 10, "landing": { "angle": 20 } },
//                 { "plank": { "length": 25, "width": 2 } },
//                 { "finish": {} } ] }
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "game/track/TrackPiece.h"
#include "game/track/TrackWalk.h"

namespace game {

// The setting a level's track is dressed for.
enum class TrackTheme : int { Water = 0, Canyon = 1, Circuit = 2 };

class TrackRecipe : public engine::Component {
 public:
  // --- settings ---
  float width = 8;                                    // m, across the riding surface, 2..40
  TrackTheme theme = TrackTheme::Water;               // "water" | "canyon" | "circuit": surface, sides and scenery
  bool walls = false;                                 // barriers along both edges (the circuit always has them)
  engine::Color trackColor = {0.42f, 0.42f, 0.45f, 1};  // tint of the riding surface
  engine::Color accentColor = {0.95f, 0.55f, 0.1f, 1};  // tint of kickers, landings and gates: what to watch
  engine::Color sceneryColor = {0.85f, 0.85f, 0.8f, 1}; // tint of the side scenery
  nlohmann::json pieces = nlohmann::json::array();    // the recipe, in riding order (see the header comment)

  // --- run-time state ---
  std::vector<TrackPiece> parsed;      // the pieces as read
  TrackWalk layout;                    // the walk of the pieces, level frame
  std::vector<RacingNode> racingLine;  // world frame once built: positions m, speeds km/h
  bool built = false;                  // the level's objects exist

  void reflect(engine::Reflector& r) override;
  void onCreated() override;

  // Builds the level's objects once (a second call only refreshes the racing
  // line and the level's data); false with one error line when it cannot.
  bool build();
  // The racing line, world frame: nodes along the centre line in riding order.
  const std::vector<RacingNode>& line() const { return racingLine; }
  // Whether the theme puts barriers along the edges.
  bool walled() const { return walls || theme == TrackTheme::Circuit; }

  // Reads and walks a recipe; throws engine::ReflectError naming the field
  // ("pieces[3]") and what is wrong with it.
  static void check(const nlohmann::json& pieces, float width, bool walls, std::vector<TrackPiece>& parsed,
                    TrackWalk& layout);
};

}  // namespace game

REDLINE_ENUM_NAMES(game::TrackTheme, {"water", 0}, {"canyon", 1}, {"circuit", 2})
