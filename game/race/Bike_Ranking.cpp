#include "game/race/Bike_Ranking.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ai/AI_Color_Picker.h"
#include "game/ai/AI_Movement.h"
#include "game/race/Complete_Level.h"

namespace game {

void Bike_Ranking::reflect(engine::Reflector& r) {
  r.field("me", me);
  r.field("opponent", opponent);
  r.field("finish", finish);
  r.field("opp_AI", opp_AI);
  r.field("aheadOfOpponent", aheadOfOpponent);
  r.field("posTxt", posTxt);
  r.field("opponentMark", opponentMark);
}

void Bike_Ranking::onStarted() {
  me = gameObject();
  level_ = gameObject()->getComponent<Complete_Level>();
}

void Bike_Ranking::InitializeOpponent(engine::GameObject* t) {
  finish = t;
  // Each call replaces all the opponent's handles, so a level without one clears those left from
  // before.
  opp_AI = world().findObjectOfType<AI_Movement>();
  opponent = opp_AI ? opp_AI->gameObject() : nullptr;
  paint_ = opp_AI ? opp_AI->gameObject()->getComponent<AI_Color_Picker>() : nullptr;
}

void Bike_Ranking::onFrame() {
  if (!me) me = gameObject();
  // The place the player crossed the line in stays until the next attempt.
  if (level_ && level_->raceCompleted) return;
  if (opp_AI && opponent && finish) {
    const engine::Vector3 goal = finish->transform().position();
    const float mine = engine::Vector3::distance(me->transform().position(), goal);
    const float theirs = engine::Vector3::distance(opponent->transform().position(), goal);
    aheadOfOpponent = isAhead(mine, theirs, opp_AI->completedRace);
  } else {
    // A level without an opponent (or not yet told its finish) is led by the player.
    aheadOfOpponent = !(opp_AI && opp_AI->completedRace);
  }
  const int pos = aheadOfOpponent ? 1 : 2;
  if (pos != shown_ && posTxt) {
    shown_ = pos;
    posTxt->text = pos == 1 ? "1" : "2";
  }
  // The opponent's paint is chosen at its start, which may come after this component's.
  if (opponentMark && paint_ && opponentMark->color != paint_->shownColor) opponentMark->color = paint_->shownColor;
}

}  // namespace game
