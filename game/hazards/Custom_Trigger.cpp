#include "game/hazards/Custom_Trigger.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/BikeControl.h"
#include "game/hazards/Volcano_Rock.h"
#include "game/hazards/Hazard_Hit.h"
#include "game/common/RaceEvents.h"

namespace game {

namespace {

constexpr int kDustBurst = 100;  // particles of the falling stone's dust

// Deactivate, move, make kinematic, activate: the body comes back at rest.
void putBack(engine::Rigidbody& body, const engine::Vector3& pos, const engine::Vector3& euler, bool local) {
  engine::GameObject* o = body.gameObject();
  o->setActive(false);
  o->transform().setPosition(pos);
  if (local) o->transform().setLocalEulerAngles(euler);
  else o->transform().setEulerAngles(euler);
  body.setKinematic(true);
  o->setActive(true);
}

}  // namespace

void Custom_Trigger::reflect(engine::Reflector& r) {
  r.field("challengeNumber", challengeNumber);
  r.field("fallingStone", fallingStone);
  r.field("rockSmoke", rockSmoke);
  r.field("startPos", startPos);
  r.field("startRot", startRot);
  r.field("rollingS", rollingS);
  r.field("rsStartPos", rsStartPos);
  r.field("window", window);
  r.field("allRB", allRB);
  r.field("origPoss", origPoss);
  r.field("origRots", origRots);
  r.field("movedOnce", movedOnce);
  r.field("VolcanoRock", VolcanoRock);
  r.field("vrStartPos", vrStartPos);
  r.field("releaseSound", releaseSound);
  r.operation("ReinitializeObstacle", [this] { ReinitializeObstacle(); });
}

engine::GameObject* Custom_Trigger::obstacle() const {
  switch (challengeNumber) {
    case 2: return fallingStone ? fallingStone->gameObject() : nullptr;
    case 7: return rollingS ? rollingS->gameObject() : nullptr;
    case 9: return VolcanoRock ? VolcanoRock->gameObject() : nullptr;
    case -1: return window.get();
    default: return nullptr;
  }
}

// Runs on each enabling, so the pose to restore is the one the obstacle had at the latest
// enabling.
void Custom_Trigger::onEnabled() { record(); }

void Custom_Trigger::record() {
  switch (challengeNumber) {
    case 2:
      if (fallingStone) {
        startPos = fallingStone->transform().position();
        startRot = fallingStone->transform().eulerAngles();
      }
      break;
    case 7:
      if (rollingS) rsStartPos = rollingS->transform().position();
      break;
    case 9:
      if (VolcanoRock) vrStartPos = VolcanoRock->transform().position();
      break;
    case -1: {
      // The three lists run in parallel, one entry per body, and are emptied first so that
      // enabling again does not add the bodies twice.
      allRB.clear();
      origPoss.clear();
      origRots.clear();
      if (!window) break;
      for (engine::Rigidbody* b : window->getComponentsInChildren<engine::Rigidbody>(true)) {
        allRB.emplace_back(b);
        origPoss.push_back(b->transform().position());
        origRots.push_back(b->transform().eulerAngles());
      }
      break;
    }
    default: break;
  }
}

void Custom_Trigger::onEnteredTrigger(const engine::TriggerInfo& info) {
  if (info.otherTag != "Player") return;
  release(info);
}

void Custom_Trigger::release(const engine::TriggerInfo& info) {
  switch (challengeNumber) {
    case 2:
      if (fallingStone) fallingStone->setKinematic(false);
      if (rockSmoke) rockSmoke->emit(kDustBurst);
      break;
    case 7:
      if (rollingS) rollingS->setKinematic(false);
      break;
    case 9:
      // Showing a rock already shown changes nothing: its spin came when it was shown.
      if (VolcanoRock) VolcanoRock->gameObject()->setActive(true);
      break;
    case -1: {
      movedOnce = true;
      // Without a BikeControl above the collider the speed stays 0: the bodies are let go but get
      // no push.
      float s = 0;
      engine::Vector3 f = engine::Vector3::forward();
      if (info.otherObject) {
        if (auto* bike = info.otherObject->getComponentInParent<BikeControl>()) s = bike->speed;
        f = info.otherObject->transform().forward();
      }
      for (auto& b : allRB) {
        if (!b) continue;
        // Forces do not move a kinematic body, so it is freed before the push. The impulse is
        // heading times speed: at speed 20 a body of mass 2 gains 10 along the heading, a body of
        // mass 4 only 5.
        b->setKinematic(false);
        b->addForce(f * s, engine::ForceMode::Impulse);
      }
      break;
    }
    default: return;
  }
  if (releaseSound) releaseSound->play();
  if (engine::GameObject* o = obstacle()) RaceEvents::record(world(), "hazardReleased", hazardLabel(*o));
}

void Custom_Trigger::ReinitializeObstacle() {
  switch (challengeNumber) {
    case 2:
      if (fallingStone) putBack(*fallingStone, startPos, startRot, false);
      break;
    case 7:
      // No angles are recorded for this stone, so it comes back with zero angles in its parent's
      // frame.
      if (rollingS) putBack(*rollingS, rsStartPos, {0, 0, 0}, true);
      break;
    case 9:
      // Hiding the rock is what arms it again: Volcano_Rock adds its spin when enabled, so the
      // next release spins it afresh.
      if (VolcanoRock) {
        VolcanoRock->gameObject()->setActive(false);
        VolcanoRock->transform().setPosition(vrStartPos);
      }
      break;
    case -1:
      // The first release sets movedOnce; before that there is nothing to put back, and no event
      // is noted either.
      if (!movedOnce) return;
      for (size_t i = 0; i < allRB.size() && i < origPoss.size() && i < origRots.size(); ++i)
        if (allRB[i]) putBack(*allRB[i], origPoss[i], origRots[i], false);
      break;
    default: return;
  }
  if (engine::GameObject* o = obstacle()) RaceEvents::record(world(), "hazardRestored", hazardLabel(*o));
}

}  // namespace game
