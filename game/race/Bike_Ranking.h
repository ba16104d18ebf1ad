// On the player's bike in the Racing scene: every frame, whether the player is
// ahead of the opponent — nearer the finish point in a straight line, a tie
// counting as ahead, and never once the opponent has finished — shown as the
// position "1" or "2". The finish reads aheadOfOpponent to tell a win from a
// loss; from then on the place the player finished in is kept until the next attempt.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class AI_Color_Picker;
class AI_Movement;
class Complete_Level;

class Bike_Ranking : public engine::Component {
 public:
  // --- fields, in declaration order (scene settings and run-time state) ---
  engine::Handle<engine::GameObject> me;        // the player's bike, set at start
  engine::Handle<engine::GameObject> opponent;  // the opponent's bike, set by InitializeOpponent
  engine::Handle<engine::GameObject> finish;    // the active level's finish point, set by InitializeOpponent
  engine::Handle<AI_Movement> opp_AI;           // the opponent's path follower, set by InitializeOpponent
  bool aheadOfOpponent = false;                 // the player counts as first
  engine::Handle<engine::Text> posTxt;          // the position label (scene)
  engine::Handle<engine::Image> opponentMark;   // a mark beside the label in the opponent's colour; may be empty

  // --- operations ---
  // Takes the finish point t and the scene's first active opponent.
  void InitializeOpponent(engine::GameObject* t);
  // Whether a bike at distance `mine` from the finish is ahead of one at `theirs`
  // that has (or has not) finished.
  static bool isAhead(float mine, float theirs, bool opponentFinished) {
    return !opponentFinished && mine <= theirs;
  }

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  int shown_ = 0;                         // the position the label shows, 0 before the first write
  engine::Handle<AI_Color_Picker> paint_;  // the opponent's paint, when it has one
  engine::Handle<Complete_Level> level_;   // the bike's level completion; once it has finished, the place is kept
};

}  // namespace game
