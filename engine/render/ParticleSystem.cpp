/*
 * Simulates particles on the CPU: onFrame() ages, moves, fades and removes the live ones, then
 * adds new ones at the set rate. This steady emission and the bursts from emit() both go through
 * spawn(), which applies the cap. As steady spawning comes last in the frame, its particles first
 * move on the next one.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace engine {

void ParticleSystem::reflect(Reflector& r) {
  r.field("emissionEnabled", emissionEnabled);
  r.field("rateOverTime", rateOverTime);
  r.field("startColor", startColor);
  r.field("startSize", startSize);
  r.field("startSpeed", startSpeed);
  r.field("startLifetime", startLifetime);
  r.field("spread", spread);
  r.field("gravity", gravity);
  r.field("maxParticles", maxParticles);
  r.field("playOnAwake", playOnAwake);
}

void ParticleSystem::emit(int n) {
  if (n > 0) spawn(n);
}

void ParticleSystem::spawn(int n) {
  Transform& t = transform();
  Vector3 origin = t.position();
  Vector3 fwd = t.forward(), right = t.right(), up = t.up();
  auto rnd = [this] {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Maps the low 24 bits to -1..1: 0 gives -1 and 0xffffff gives 1.
    return (rng_ & 0xffffff) / float(0xffffff) * 2.0f - 1.0f;
  };
  for (int i = 0; i < n; ++i) {
    emittedTotal_++;
    // Not a break: emittedTotal_ also counts the particles the cap drops.
    if (static_cast<int>(particles_.size()) >= maxParticles) continue;
    Particle p;
    p.position = origin;
    Vector3 dir = (fwd + right * (rnd() * spread) + up * (rnd() * spread)).normalized();
    p.velocity = dir * startSpeed;
    p.color = startColor;
    p.size = startSize;
    p.lifetime = startLifetime;
    particles_.push_back(p);
  }
}

void ParticleSystem::onFrame() {
  float dt = time().deltaTime;
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    // A lifetime of 0 counts as used up, which avoids dividing by zero. At age 0.5 of 2 s, k is
    // 0.25 and alpha is 75% of startColor's.
    float k = p.lifetime > 0 ? p.age / p.lifetime : 1;
    p.color.a = startColor.a * (1 - mathf::clamp01(k));
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (playing_ && emissionEnabled && rateOverTime > 0) {
    emitAccumulator_ += rateOverTime * dt;
    int n = static_cast<int>(emitAccumulator_);
    // Keeps the fraction for later frames: 10 per second over 0.25 s owes 2.5, so 2 spawn and 0.5
    // stays.
    emitAccumulator_ -= n;
    if (n > 0) spawn(n);
  }
}

}  // namespace engine
