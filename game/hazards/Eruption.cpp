#include "game/hazards/Eruption.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/hazards/Volcano_Rock.h"

namespace game {

namespace {
constexpr float kThrowSeconds = 1.0f / 60;  // s the throw force pushes a rock for
}  // namespace

void Eruption::reflect(engine::Reflector& r) {
  r.field("volcanoRock", volcanoRock);
  r.field("spawnPoint", spawnPoint);
  r.field("throwForce", throwForce);
  r.field("throwDirStart", throwDirStart);
  r.field("throwDirEnd", throwDirEnd);
  r.field("minScale", minScale, engine::Limits::positive(100));
  r.field("maxScale", maxScale, engine::Limits::positive(100));
  r.field("timeGap", timeGap, engine::Limits::nonNegative());
  r.field("reach", reach, engine::Limits::nonNegative());
  r.field("throwTimer", throwTimer);
  r.field("rockLifetime", rockLifetime, engine::Limits::nonNegative());
  r.field("readyToThrow", readyToThrow);
  r.field("eruptionSound", eruptionSound);
}

void Eruption::onStarted() { readyToThrow = true; }

void Eruption::Restart() {
  for (auto& r : rocks_)
    if (r) world().destroy(r.get());
  rocks_.clear();
  throwTimer = 0;
  readyToThrow = true;
}

void Eruption::onPhysicsStep() {
  if (readyToThrow) ThrowRock();
  if (throwTimer > 0) throwTimer -= time().deltaTime;
  if (throwTimer <= 0) {
    throwTimer = 0;
    readyToThrow = true;
  }
}

void Eruption::ThrowRock() {
  readyToThrow = false;
  if (!volcanoRock || !spawnPoint) {
    // Nothing to throw: pause as after a throw, so the line comes once per pause at most.
    engine::log_error("Eruption on " + gameObject()->path() + ": needs volcanoRock and spawnPoint; nothing thrown");
    throwTimer = 1e9f;
    return;
  }
  // Out of the bike's reach the rock is only drawn: its size, direction and spin, not its body.
  const engine::Vector3 from = spawnPoint->transform().position();
  engine::GameObject* rock = bike_.within(world(), from, reach)
                                 ? world().instantiate(*volcanoRock, from, engine::Quaternion::identity(), gameObject()->parent())
                                 : nullptr;
  if (rock) rock->setActive(true);
  else if (volcanoRock->getComponent<Volcano_Rock>()) Volcano_Rock::drawSpin();  // what showing it would have drawn
  const float s = engine::Random::range(minScale, maxScale);
  if (rock) rock->transform().setLocalScale({s, s, s});
  engine::Vector3 d;
  d.x = engine::Random::range(throwDirStart.x, throwDirEnd.x);
  d.y = engine::Random::range(throwDirStart.y, throwDirEnd.y);
  d.z = engine::Random::range(throwDirStart.z, throwDirEnd.z);
  if ((rock ? rock : volcanoRock.get())->getComponent<engine::Rigidbody>()) {
    const float a = engine::Random::range(-1, 1);
    const float b = engine::Random::range(-1, 1);
    const float c = engine::Random::range(-1, 1);
    if (auto* body = rock ? rock->getComponent<engine::Rigidbody>() : nullptr) {
      // One frame of 1/60 s of the throw force, whatever the frame rate: the same throw at any rate.
      body->addForce(d * (throwForce * kThrowSeconds), engine::ForceMode::Impulse);
      body->addTorque(engine::Vector3{a, b, c} * throwForce, engine::ForceMode::Impulse);
    }
  }
  if (rock) {
    world().destroy(rock, rockLifetime);
    std::erase_if(rocks_, [](const engine::Handle<engine::GameObject>& h) { return !h; });
    rocks_.emplace_back(rock);
  }
  throwTimer = engine::Random::range(timeGap, timeGap + 1);
  if (eruptionSound) eruptionSound->play();
}

}  // namespace game
