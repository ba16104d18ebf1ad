#include "game/race/Challenge_Manager.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Sequence.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/race/Bike_Manager.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/hazards/Hazard_Hit.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace game {

namespace {

const engine::Color kGreen{0, 1, 0, 1};
const engine::Color kYellow{1, 235.0f / 255, 4.0f / 255, 1};
const engine::Color kRed{1, 0, 0, 1};

}  // namespace

std::string challengeTextFor(int32_t n) {
  switch (n) {
    case 1:
    case 6: return "TIME REMAINING: ";
    case 2: return "AVOID THE FALLING BOULDER !";
    case 3: return "JUMP SUCCESSFULY THROUGH THE WINDMILL !";
    case 4: return "CROSS THE FERRIS WHEEL !";
    case 5: return "COMPLETE THE JUMP SUCCESSFULY";
    case 7: return "REACH FINISH WITHOUT GETTING CRUSHED !";
    case 8:
    case 10: return "FINISH THE RACE SUCCESSFULY!";
    case 9: return "GET TO THE  OTHER SIDE OF THE BRIDGE.";
    default: return "Unknown Challenge for " + std::to_string(n);
  }
}

float challengeTimeFor(int32_t n) { return n == 1 ? 40.0f : n == 6 ? 24.0f : 0.0f; }

// Challenge 6 turns yellow below 16 s and red from 8 s down; the others use 30 and 10. Exactly on
// the upper bound no test matches and the current colour stays: a green label at 30.0 is still
// green.
engine::Color challengeTimerColor(int32_t n, float timer, const engine::Color& now) {
  const float hi = n == 6 ? 16.0f : 30.0f;
  const float lo = n == 6 ? 8.0f : 10.0f;
  if (timer > hi) return kGreen;
  if (timer > lo && timer < hi) return kYellow;
  if (timer <= lo) return kRed;
  return now;
}

void Challenge_Manager::reflect(engine::Reflector& r) {
  r.field("challengeNumber", challengeNumber);
  r.field("challengeText", challengeText);
  r.field("AddChallengeText", AddChallengeText);
  r.field("timer", timer);
  r.field("startTimer", startTimer);
  r.field("windmillFan", windmillFan);
  r.field("fanSpeed", fanSpeed);
  r.field("logSwings", logSwings);
  r.field("challengeEnded", challengeEnded);
  // The operation takes no argument, so it starts whatever number is in challengeNumber.
  r.operation("StartChallenge", [this] { StartChallenge(challengeNumber); });
}

// Searches under the object that carries Level_Stats, matching children by name prefix. Parts that
// already belong to this level are kept, and those of another level are looked up again.
void Challenge_Manager::findLevelParts() {
  const Level_Stats* ls = world().findObjectOfType<Level_Stats>();
  if (!ls) return;
  engine::GameObject* level = ls->gameObject();
  // The level builder names them: "Windmill_N/WindmillFan", "Logs_N/Log_k".
  if (!windmillFan || !windmillFan->isChildOf(level))
    for (engine::GameObject* c : level->children())
      if (c->name().rfind("Windmill_", 0) == 0)
        if (engine::GameObject* fan = c->find("WindmillFan")) {
          windmillFan = fan;
          break;
        }
  // The list is kept only if it is not empty and each entry is alive and under this level; one
  // stray entry rebuilds it all.
  bool ownLogs = !logSwings.empty();
  for (auto& a : logSwings) ownLogs = ownLogs && a && a->gameObject()->isChildOf(level);
  if (!ownLogs) {
    logSwings.clear();
    for (engine::GameObject* c : level->children())
      if (c->name().rfind("Logs_", 0) == 0)
        for (engine::Animator* a : c->getComponentsInChildren<engine::Animator>(true)) logSwings.emplace_back(a);
  }
}

void Challenge_Manager::StartChallenge(int32_t t) {
  challengeNumber = t;
  challengeEnded = false;
  if (t == 3 || t == 10) findLevelParts();
  if (t == 3 && windmillFan) {
    if (fanTaken_.get() != windmillFan.get()) {
      fanTaken_ = windmillFan;
      fanStart_ = windmillFan->transform().localEulerAngles();
    } else {
      windmillFan->transform().setLocalEulerAngles(fanStart_);
    }
  }
  if (t == 1 || t == 6) {
    timer = challengeTimeFor(t);
  } else if (t == 10) {
    stopAllSequences();
    startSequence(SwingSequence());
  } else {
    engine::log_info("No other challenge requires timer !");
  }
}

engine::Sequence Challenge_Manager::SwingSequence() {
  // Size and handle are read again after each wait, since the list may change or an animator may
  // go while the sequence sleeps.
  for (size_t i = 0; i < logSwings.size(); ++i) {
    if (engine::Animator* a = logSwings[i].get()) {
      a->play("Logs_R");
      if (auto* sound = a->gameObject()->getComponent<engine::AudioSource>()) sound->play();
      RaceEvents::record(world(), "hazardReleased", hazardLabel(*a->gameObject()));
    }
    // An empty slot still takes its turn, so the log at index 3 swings after about 0.9 s whether
    // or not those before it exist.
    co_await engine::wait(0.3f);
  }
}

void Challenge_Manager::onFrame() {
  if (startTimer) {
    if (timer > 0) timer -= time().deltaTime;
    else timer = 0;
  }
  const bool known = challengeNumber >= 1 && challengeNumber <= 10;
  if (challengeNumber != shownNumber_) {
    shownNumber_ = challengeNumber;
    if (challengeText) challengeText->text = challengeTextFor(challengeNumber);
  }
  const bool timed = challengeNumber == 1 || challengeNumber == 6;
  if (AddChallengeText && AddChallengeText->gameObject()->activeSelf() != timed)
    AddChallengeText->gameObject()->setActive(timed);
  if (!known) return;
  if (timed) {
    if (AddChallengeText) {
      const int32_t secs = static_cast<int32_t>(std::trunc(timer));
      if (secs != shownSeconds_) {
        shownSeconds_ = secs;
        AddChallengeText->text = std::to_string(secs) + "s";
      }
      AddChallengeText->color = challengeTimerColor(challengeNumber, timer, AddChallengeText->color);
    }
    if (timer == 0 && !challengeEnded) {
      challengeEnded = true;
      RaceEvents::record(world(), "timeout", std::to_string(challengeNumber));
      Complete_Level* cl = nullptr;
      if (auto* bm = gameObject()->getComponent<Bike_Manager>(); bm && bm->currentBike)
        cl = bm->currentBike->getComponent<Complete_Level>();
      if (cl && cl->theRM) cl->theRM->SetFailCause("TIME UP");
      if (cl) cl->StartFailEffect();
      else engine::log_error("Challenge_Manager: no bike with Complete_Level to fail on time-out");
    }
  }
}

// The windmill's fan knocks a bike down: it turns at the step's pace, so it
// stands where it does at any frame rate.
void Challenge_Manager::onPhysicsStep() {
  if (challengeNumber != 3 || !windmillFan) return;
  engine::Transform& t = windmillFan->transform();
  engine::Vector3 e = t.localEulerAngles();
  e.z += fanSpeed * time().fixedDeltaTime;
  t.setLocalEulerAngles(e);
}

}  // namespace game
