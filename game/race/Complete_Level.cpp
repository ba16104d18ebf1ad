#include "game/race/Complete_Level.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/ai/AI_NamePlate.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeControl.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/hazards/Underwater_Effect.h"
#include "game/race/Bike_Checkpoints.h"
#include "game/race/Bike_Ranking.h"
#include "game/race/Graphics_Manger.h"
#include "game/race/Level_Stats.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace game {

int32_t livesForMode(gameMode mode) {
  switch (mode) {
    case gameMode::Challenge: return 1;
    case gameMode::Impossible: return 3;
    case gameMode::Race: return 2000;
  }
  // Reached only by a value outside the enumerators; AssignLives reads the 0 as "leave lives
  // alone".
  return 0;
}

void Complete_Level::reflect(engine::Reflector& r) {
  r.field("allLevels", allLevels);
  r.field("initPos", initPos);
  r.field("initRot", initRot);
  r.field("levelIndex", levelIndex);
  r.field("theRM", theRM);
  r.field("currentLevel", currentLevel);
  r.field("raceCompleted", raceCompleted);
  r.field("theILDS", theILDS);
  r.field("theBA", theBA);
  r.field("lives", lives);
  r.field("thisBC", thisBC);
  r.field("tempCrashed", tempCrashed);
  r.field("theUE", theUE);
  // The operations capture this, so they may be called only while the component exists.
  r.operation("AssignLives", [this] { AssignLives(); });
  r.operation("FinishRace", [this] { FinishRace(); });
  r.operation("FailRace", [this] { FailRace(); });
  r.operation("StartFailEffect", [this] { StartFailEffect(); });
  r.operation("Retry", [this] { Retry(); });
  r.operation("ContinueRace", [this] { ContinueRace(); });
  r.operation("NextLevel", [this] { NextLevel(); });
}

void Complete_Level::AssignLives() {
  if (!theRM) return;
  const int32_t n = livesForMode(theRM->currentMode);
  if (n > 0) lives = n;
}

// An index outside the scene or an empty slot is refused before anything changes. A level without
// Level_Stats is refused only after it was shown, with currentLevel then empty and fallLimit_ as
// it was.
bool Complete_Level::ActivateLevel(int i) {
  if (i < 0 || i >= levelCount() || !allLevels[i]) {
    engine::log_error("Complete_Level on " + gameObject()->path() + ": no level " + std::to_string(i + 1) +
                      " in this scene (it has " + std::to_string(levelCount()) + ")");
    return false;
  }
  // Switching all levels off first leaves exactly one active, whichever was shown before.
  for (auto& l : allLevels)
    if (l) l->setActive(false);
  allLevels[i]->setActive(true);
  currentLevel = allLevels[i]->getComponent<Level_Stats>();
  if (!currentLevel) {
    engine::log_error("Complete_Level on " + gameObject()->path() + ": level object " + allLevels[i]->path() +
                      " has no Level_Stats");
    return false;
  }
  // The last guard against falling off the world: far below the level's lowest
  // riding surface (measured by the level builder; for a level laid by hand,
  // the lowest of its start, finish and checkpoints).
  float lowest = 0;
  if (currentLevel->hasLowestY) {
    lowest = currentLevel->lowestY;
  } else {
    // Marks whether a height was taken yet. Without it the starting 0 would win over a level lying
    // wholly above zero: start 50 and finish 40 must give 40.
    bool any = false;
    auto take = [&](const engine::GameObject* o) {
      if (!o) return;
      const float y = o->transform().position().y;
      lowest = any ? std::min(lowest, y) : y;
      any = true;
    };
    take(currentLevel->startPoint.get());
    take(currentLevel->finishPoint.get());
    // Walks the level's whole object tree with an explicit stack, so checkpoints count at any
    // depth.
    std::vector<const engine::GameObject*> open{allLevels[i].get()};
    while (!open.empty()) {
      const engine::GameObject* o = open.back();
      open.pop_back();
      if (o->compareTag("Checkpoint")) take(o);
      for (const engine::GameObject* c : o->children()) open.push_back(c);
    }
  }
  // With start 5, finish -2 and a checkpoint at 1, lowest is -2 and the limit -22. If no height
  // was found, lowest stays 0 and the limit is -20.
  fallLimit_ = lowest - kFallBelowLevel;
  return true;
}

void Complete_Level::PlaceBike(const engine::Vector3& pos, const engine::Vector3& euler) {
  transform().setPosition(pos);
  transform().setEulerAngles(euler);
}

void Complete_Level::ShowNitros() {
  if (!currentLevel) return;
  for (auto& n : currentLevel->allNitros)
    if (n) n->setActive(true);
}

void Complete_Level::RemoveWaterEffect() {
  if (Underwater_Effect* ue = theUE.get()) ue->RemoveWaterEffect();
}

void Complete_Level::onStarted() {
  if (!theRM) theRM = world().findObjectOfType<Race_Manager>();
  for (auto& l : allLevels)
    if (l) l->setActive(false);
  thisBC = gameObject()->getComponent<BikeControl>();
  if (!theBA) theBA = gameObject()->getComponentInChildren<BikeAnimation>(true);
  if (!theILDS) theILDS = ILDS::myInstance();
  // The level chosen in the settings holder replaces the index set in the scene; ActivateLevel
  // checks its range.
  if (theILDS) levelIndex = theILDS->settings.levelChosen;
  if (!ActivateLevel(levelIndex)) {
    // A chosen level the scene does not have: its first level is played.
    levelIndex = 0;
    if (!ActivateLevel(0)) return;
  }
  engine::log_info("Level activation completed!");
  if (theRM) theRM->HandleBegining();
  if (currentLevel && currentLevel->startPoint) PlaceBike(ReturnStartPos(), ReturnStartRot());
  // Read back from the transform rather than from the start point, so a level without one still
  // gives Retry a place to return to: where the bike stood in the scene.
  initRot = transform().eulerAngles();
  initPos = transform().position();
  // Takes over the state the bike starts with, so that onFrame sees only later changes.
  tempCrashed = thisBC && thisBC->crash;
  if (auto* ranking = gameObject()->getComponent<Bike_Ranking>(); ranking && currentLevel)
    ranking->InitializeOpponent(currentLevel->finishPoint.get());
}

void Complete_Level::onFrame() {
  if (!thisBC) return;
  if (thisBC->crash != tempCrashed) {
    if (thisBC->crash) {
      lives -= 1;
      RaceEvents::record(world(), "crash", std::to_string(lives));
    }
    tempCrashed = thisBC->crash;
    engine::Prefs::instance().addInt(keys::kStatCrashes, 1);
  }
  // A run already won is not taken back by a crash behind the finish line.
  if (lives <= 0 && !failPending_ && !raceCompleted) {
    failPending_ = true;
    startSequence(FailRaceAfter(2));
  }
  if (!raceCompleted && currentLevel && transform().position().y < fallLimit_) EnterDeadZone("fall");
}

void Complete_Level::onDisabled() {
  // Hiding the bike ends its sequences: nothing is pending any more.
  failPending_ = false;
  // Left true, it would make the next attempt ignore the finish line and StartFailEffect.
  ending_ = false;
}

engine::Sequence Complete_Level::FailRaceAfter(float t) {
  co_await engine::wait(t);
  failPending_ = false;
  if (theRM) theRM->SetFailCause("OUT OF LIVES");
  FailRace();
}

void Complete_Level::EnterDeadZone(const char* what) {
  if (raceCompleted) return;
  RaceEvents::record(world(), "deadzone", what);
  const bool challenge = theRM && theRM->currentMode == gameMode::Challenge;
  if (lives < 1 || challenge) {
    if (theRM) theRM->SetFailCause(lives < 1 ? "OUT OF LIVES" : "OFF THE TRACK");
    FailRace();
    return;
  }
  RemoveWaterEffect();
  if (auto* cp = gameObject()->getComponent<Bike_Checkpoints>()) cp->ResetLastCP();
  lives -= 1;
}

void Complete_Level::onEnteredTrigger(const engine::TriggerInfo& info) {
  if (info.otherTag == "Finish") {
    if (thisBC && thisBC->crash) {
      if (theRM && theRM->currentMode == gameMode::Impossible)
        if (auto* cp = gameObject()->getComponent<Bike_Checkpoints>()) cp->ResetLastCP();
      return;
    }
    // The lives ran out before the line: the run is already lost.
    if (raceCompleted || failPending_ || ending_) return;
    raceCompleted = true;
    RaceEvents::record(world(), "finish", std::to_string(levelIndex + 1));
    if (theRM && theRM->currentMode != gameMode::Race) engine::log_info("Called Finish_Effect on reaching finish");
    // Racing: the finish is won unless the ranking says the player is behind;
    // without a ranking (or an opponent) in the level the player is ahead.
    bool won = true;
    if (theRM && theRM->currentMode == gameMode::Race)
      if (const auto* ranking = gameObject()->getComponent<Bike_Ranking>()) {
        won = ranking->aheadOfOpponent;
        if (!won && ranking->opponent) theRM->SetFailCause("BEATEN BY " + AI_NamePlate::nameOf(*ranking->opponent));
      }
    ending_ = true;
    startSequence(won ? FinishSequence() : FailSequence());
  } else if (info.otherTag == "DeadZone") {
    EnterDeadZone(info.otherObject ? info.otherObject->name().c_str() : "DeadZone");
  }
}

engine::Sequence Complete_Level::FinishSequence() { return EndingSequence(true); }

engine::Sequence Complete_Level::FailSequence() { return EndingSequence(false); }

// The banner, a second of play, then the short slow motion before the finish or fail screen.
engine::Sequence Complete_Level::EndingSequence(bool won) {
  if (theRM) theRM->FinishRaceAndShowWinningEffect(won);
  co_await engine::wait(1);
  // The waits count game time, so they last longer on the player's clock: 0.1 s at scale 0.1 takes
  // about 1 s, and 0.015 s at scale 0.02 about 0.75 s.
  world().time().timeScale = 0.1f;
  co_await engine::wait(0.1f);
  world().time().timeScale = 0.02f;
  co_await engine::wait(0.015f);
  // Normal speed and the cleared flag must come before the last step, because FinishRace and
  // FailRace hide the bike and that ends this sequence.
  world().time().timeScale = 1;
  ending_ = false;
  if (won) FinishRace();
  else FailRace();
}

void Complete_Level::StartFailEffect() {
  // One banner at a time: a finish or failure already playing keeps its own outcome.
  if (ending_) return;
  ending_ = true;
  startSequence(FailSequence());
}

void Complete_Level::FinishRace() {
  gameObject()->setActive(false);
  engine::log_info("Deactivated bike");
  if (thisBC) thisBC->accel = 0;
  // The finish screen saves the finish; progress only ever grows there, so
  // finishing an earlier level again keeps what was unlocked.
  if (theRM) theRM->ShowFinishScreen(levelIndex >= levelCount() - 1, levelIndex);
}

void Complete_Level::FailRace() {
  gameObject()->setActive(false);
  engine::log_info("Deactivated bike");
  if (thisBC) thisBC->accel = 0;
  RaceEvents::record(world(), "fail", std::to_string(lives));
  if (theRM) theRM->ShowFailScreen();
}

void Complete_Level::Retry() {
  // Hiding the bike during the slow motion ends the sequence before it restores the speed, so each
  // way into a new attempt resets the scale itself.
  world().time().timeScale = 1;
  raceCompleted = false;
  RaceEvents::record(world(), "retry", std::to_string(levelIndex + 1));
  if (theBA) theBA->ReviveRider();
  RemoveWaterEffect();
  ShowNitros();
  RestartAtStart();
}

void Complete_Level::ContinueRace() {
  world().time().timeScale = 1;
  RaceEvents::record(world(), "continue", std::to_string(levelIndex + 1));
  if (theRM) {
    if (theRM->failScreen) theRM->failScreen->setActive(false);
    // A lost race left its banner up and the controls hidden; the run goes on with neither.
    if (theRM->finishEffectUI) theRM->finishEffectUI->setActive(false);
    if (theRM->gameUI) theRM->gameUI->setActive(true);
  }
  if (lives <= 0) lives = 1;
  RemoveWaterEffect();
  if (theRM) {
    // The clock runs again whatever ended the run (a dead zone stops it too).
    theRM->raceStarted = true;
    // A race lost to a finished opponent may be ridden on to the line.
    theRM->opponentFinishedFor = 0;
    if (theRM->raceTimer <= 0) theRM->AdContinueInitialize();
    if (auto* gm = theRM->gameObject()->getComponent<Graphics_Manger>()) gm->ReInitializeFPS_Timer();
  }
  if (auto* cp = gameObject()->getComponent<Bike_Checkpoints>()) cp->ResetLastCP();
  else gameObject()->setActive(true);
  raceCompleted = false;
  if (theBA) theBA->ReviveRider();
  if (thisBC) thisBC->activeControl = true;
  if (theRM && theRM->camCanvas) theRM->camCanvas->setActive(true);
}

void Complete_Level::NextLevel() {
  if (levelIndex + 1 >= levelCount()) {
    engine::log_error("Complete_Level on " + gameObject()->path() + ": level " + std::to_string(levelIndex + 1) +
                      " is the last of this scene; there is no next level");
    return;
  }
  world().time().timeScale = 1;
  raceCompleted = false;
  // Raised before the placing below, because ReturnStartPos and ReturnStartRot look the level up
  // by this index.
  levelIndex += 1;
  RaceEvents::record(world(), "nextLevel", std::to_string(levelIndex + 1));
  if (!ActivateLevel(levelIndex)) return;
  PlaceBike(ReturnStartPos(), ReturnStartRot());
  // Must be refreshed before RestartAtStart, which puts the bike at initPos and initRot and would
  // otherwise send it to the previous level's start.
  initPos = transform().position();
  initRot = transform().eulerAngles();
  RemoveWaterEffect();
  ShowNitros();
  if (auto* ranking = gameObject()->getComponent<Bike_Ranking>(); ranking && currentLevel)
    ranking->InitializeOpponent(currentLevel->finishPoint.get());
  RestartAtStart();
}

// The bike, hidden, idled and shown again on the level's start, and a new beginning of the run.
void Complete_Level::RestartAtStart() {
  // If the bike is still visible, hiding it also ends a waiting failure or banner from the old
  // attempt, through onDisabled.
  gameObject()->setActive(false);
  if (thisBC) {
    thisBC->accel = 0;
    thisBC->powerShift = 100;
  }
  PlaceBike(initPos, initRot);
  gameObject()->setActive(true);
  if (auto* cp = gameObject()->getComponent<Bike_Checkpoints>()) cp->GetSecurePositionFromLevel();
  // Comes last, when the bike is already active and standing on its start.
  if (theRM) theRM->HandleBegining();
}

engine::Vector3 Complete_Level::ReturnStartPos() const {
  // Without a valid level or start point the bike's own position is returned, so placing the bike
  // with it leaves it where it is.
  if (levelIndex < 0 || levelIndex >= levelCount() || !allLevels[levelIndex]) return transform().position();
  const Level_Stats* ls = allLevels[levelIndex]->getComponent<Level_Stats>();
  return ls && ls->startPoint ? ls->startPoint->transform().position() : transform().position();
}

engine::Vector3 Complete_Level::ReturnStartRot() const {
  // Same conditions as in ReturnStartPos, so position and angles come from the same source.
  if (levelIndex < 0 || levelIndex >= levelCount() || !allLevels[levelIndex]) return transform().eulerAngles();
  const Level_Stats* ls = allLevels[levelIndex]->getComponent<Level_Stats>();
  return ls && ls->startPoint ? ls->startPoint->transform().eulerAngles() : transform().eulerAngles();
}

}  // namespace game
