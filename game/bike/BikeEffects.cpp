#include "game/bike/BikeEffects.h"

#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/bike/BikeControl.h"
#include "game/common/SoundBank.h"

namespace game {

using engine::mathf::clamp01;
using engine::mathf::lerp;

namespace {

constexpr float kBrakeLightOn = 8;        // intensity while braking or standing
constexpr float kBrakeLightEase = 0.1f;   // share of the gap closed per step
constexpr float kLensTailGlow = 0.25f;    // "_EmissionIntensity" of a lamp's lens with the light off (tail light)
constexpr float kLensBrakeGlow = 2.0f;    // "_EmissionIntensity" of the lens at full brake-light intensity
const std::string kLensGlowProperty = "_EmissionIntensity";  // material float the lens glow is written to
constexpr float kExhaustRate = 50;        // particles/s of each exhaust during a burst
constexpr const char* kWheelEffectName = "WheelParticle";
constexpr float kLoadEase = 0.15f;        // share of the way to the throttle's load the engine layers go per step
constexpr float kLandingAir = 0.25f;      // s in the air after which touching down thumps
constexpr float kTyreSpeed = 90;          // speed at which rolling is at full volume
constexpr float kWindFrom = 15;           // speed below which no wind is heard
constexpr float kWindFull = 140;          // speed of the full wind
constexpr float kSoundEase = 0.15f;       // share of the way world-sound volumes go per step

// Source volumes live in 0..1; the layer targets can leave that range.
void setVolume(engine::AudioSource& s, float v) { s.volume = engine::mathf::clamp01(v); }

void easeVolume(const engine::Handle<engine::AudioSource>& s, float target, float k) {
  if (s) setVolume(*s, lerp(s->volume, target, k));
}

void easeRate(const engine::Handle<engine::ParticleSystem>& p, float target, float k) {
  if (p) p->rateOverTime = lerp(p->rateOverTime, target, k);
}

// Gives `source` the clip called `name` (the name is kept even when no clip of that name is loaded).
void setClip(engine::AudioSource& source, const std::string& name) {
  source.clipName = name;
  source.setClip(engine::AudioClips::instance().find(name));
}

// The bike's source for one of the world's sounds, made on first use on its "WorldSounds" child.
engine::AudioSource* worldSound(BikeControl& bike, engine::Handle<engine::AudioSource>& slot, const char* clip, bool loop) {
  if (slot) return slot.get();
  engine::GameObject* holder = bike.gameObject()->find("WorldSounds");
  if (!holder) holder = bike.world().createObject("WorldSounds", bike.gameObject());
  auto* s = holder->addComponent<engine::AudioSource>();
  setClip(*s, clip);
  s->loop = loop;
  s->volume = 0;
  slot = s;
  return s;
}

}  // namespace

void BikeEffects::tyres(BikeControl& bike, size_t i, const engine::WheelHit& hit) {
  // The rear wheel speaks for both: rolling by its ground, the slip take crossfaded in as it slides.
  if (i + 1 != bike.wheels.size()) return;
  const engine::GameObject* ground = hit.collider ? hit.collider->gameObject() : nullptr;
  std::string rolling, slipping;
  if (!ground || !tyreClips(ground->tag(), rolling, slipping)) return;
  engine::AudioSource* s = worldSound(bike, bike.tyreSound_, rolling.c_str(), true);
  if (s->clipName != rolling) {
    setClip(*s, rolling);
    s->altClipName = slipping;
    s->altClip = engine::AudioClips::instance().find(slipping);
  } else if (!s->altClip) {
    s->altClipName = slipping;
    s->altClip = engine::AudioClips::instance().find(slipping);
  }
  s->spatial = bike.isAIControlled;
  // Sliding sideways, or locked up under the brakes (a wheel spinning up on a launch is not heard as a skid).
  const bool braking = bike.brake || bike.accel < 0;
  const float slip = std::max(std::fabs(hit.sidewaysSlip), braking ? std::fabs(hit.forwardSlip) : 0.0f);
  s->altMix = lerp(s->altMix, clamp01((slip - 0.25f) / 0.5f), kSoundEase);
  const float speed = std::fabs(bike.speed);
  setVolume(*s, lerp(s->volume, clamp01(speed / kTyreSpeed) * (0.2f + 0.4f * s->altMix), kSoundEase));
  // Planks and gravel come faster with speed.
  s->pitch = 0.7f + 0.6f * clamp01(speed / kTyreSpeed);
  if (!s->isPlaying() && speed > 1) s->play();
}

void BikeEffects::landed(BikeControl& bike, size_t i, const engine::WheelHit& hit) {
  const float air = bike.airTime_[i];
  bike.airTime_[i] = 0;
  if (air < kLandingAir) return;
  engine::AudioSource* s = worldSound(bike, bike.landSound_, clips::kLanding, false);
  s->spatial = bike.isAIControlled;
  // A longer fall lands harder.
  s->volume = clamp01(0.35f + 0.5f * (air - kLandingAir));
  s->pitch = 1.1f - 0.2f * clamp01(air - kLandingAir);
  (void)hit;
  s->play();
}

void BikeEffects::wind(BikeControl& bike) {
  if (bike.isAIControlled) return;  // the player hears the wind of their own ride
  const float speed = std::fabs(bike.speed);
  if (!bike.windSound_ && speed < kWindFrom) return;
  engine::AudioSource* s = worldSound(bike, bike.windSound_, clips::kWind, true);
  const float k = clamp01((speed - kWindFrom) / (kWindFull - kWindFrom));
  setVolume(*s, lerp(s->volume, k * k * 0.6f, kSoundEase));
  s->pitch = 0.8f + 0.5f * k;
  if (!s->isPlaying()) s->play();
}

void BikeEffects::brakeLights(BikeControl& bike) {
  const float target = (bike.accel < 0 || bike.speed < 1) ? kBrakeLightOn : 0.0f;
  auto& lights = bike.bikeLights.brakeLights;
  if (!bike.brakeLensesFound_ || bike.brakeLenses_.size() != lights.size()) {
    bike.brakeLenses_.assign(lights.size(), {});
    for (size_t i = 0; i < lights.size(); ++i)
      if (lights[i]) bike.brakeLenses_[i].reset(lights[i]->gameObject()->getComponent<engine::MeshRenderer>());
    bike.brakeLensesFound_ = true;
  }
  for (size_t i = 0; i < lights.size(); ++i) {
    engine::Light* light = lights[i].get();
    if (!light) continue;
    light->intensity = lerp(light->intensity, target, kBrakeLightEase);
    // The lens on the lamp's own object glows with it: a dim tail light while riding, bright when braking.
    if (engine::MeshRenderer* lens = bike.brakeLenses_[i].get())
      lens->material.setFloat(kLensGlowProperty,
                              lerp(kLensTailGlow, kLensBrakeGlow, clamp01(light->intensity / kBrakeLightOn)));
  }
}

void BikeEffects::nitro(BikeControl& bike, bool burst, float dt) {
  auto& sound = bike.bikeSounds.nitro;
  const float k = clamp01(10 * dt);
  if (burst) {
    if (sound) {
      setVolume(*sound, lerp(sound->volume, 1, k));
      if (!sound->isPlaying()) sound->play();
    }
    const float target = bike.powerShift > 0 ? kExhaustRate : 0.0f;
    easeRate(bike.bikeParticles.shiftParticle1, target, k);
    easeRate(bike.bikeParticles.shiftParticle2, target, k);
  } else {
    if (sound) {
      sound->volume = engine::mathf::moveTowards(sound->volume, 0, 2 * dt);
      if (sound->volume == 0 && sound->isPlaying()) sound->stop();
    }
    easeRate(bike.bikeParticles.shiftParticle1, 0, k);
    easeRate(bike.bikeParticles.shiftParticle2, 0, k);
  }
}

BikeControl::WheelEffect* BikeEffects::effectOf(BikeControl& bike, size_t i, bool create) {
  if (i >= bike.wheelEffects_.size() || i >= bike.wheels.size()) return nullptr;
  BikeControl::WheelEffect& fx = bike.wheelEffects_[i];
  if (!bike.Particle[i]) {
    if (!create || !bike.bikeParticles.brakeParticlePrefab) return nullptr;
    // First ground contact of this wheel: a copy of the template at the wheel, unrotated, on the bike.
    engine::GameObject* wheelObject = bike.wheels[i].wheel.get();
    const engine::Vector3 at = wheelObject ? wheelObject->transform().position() : bike.transform().position();
    engine::GameObject* copy = bike.world().instantiate(*bike.bikeParticles.brakeParticlePrefab, at,
                                                        engine::Quaternion::identity(), bike.gameObject());
    copy->setName(kWheelEffectName);
    engine::AudioSource* audio = copy->addComponent<engine::AudioSource>();
    copy->setActive(true);
    bike.Particle[i] = copy;
    fx.object = copy;
    fx.audio = audio;
    fx.particles = copy->getComponentInChildren<engine::ParticleSystem>(true);
  } else if (fx.object != bike.Particle[i].get()) {
    // The slot holds an object this bike did not make: use its last audio source and its particles.
    engine::GameObject* o = bike.Particle[i].get();
    auto sources = o->getComponents<engine::AudioSource>();
    fx.object = o;
    fx.audio = sources.empty() ? o->addComponent<engine::AudioSource>() : sources.back();
    fx.particles = o->getComponentInChildren<engine::ParticleSystem>(true);
  }
  return &fx;
}

void BikeEffects::wheelOnGround(BikeControl& bike, size_t i, const engine::WheelHit& hit, float dt) {
  if (i < bike.airTime_.size()) landed(bike, i, hit);
  tyres(bike, i, hit);
  // Without a template the wheel effects are off altogether.
  if (!bike.bikeParticles.brakeParticlePrefab) return;
  BikeControl::WheelEffect* fx = effectOf(bike, i, true);
  if (!fx || !fx->audio) return;
  engine::AudioSource& audio = *fx->audio;

  const engine::GameObject* ground = hit.collider ? hit.collider->gameObject() : nullptr;
  if (ground) {
    for (const auto& surface : bike.bikeSetting.hitGround) {
      if (!ground->compareTag(surface.tag)) continue;
      if ((bike.brake || std::fabs(hit.sidewaysSlip) > 0.5f) && bike.speed > 1) {
        setClip(audio, surface.brakeSound);
      } else if (audio.clipName != surface.groundSound && !audio.isPlaying()) {
        // A running skid is allowed to finish before the rolling sound takes over.
        setClip(audio, surface.groundSound);
      }
      if (fx->particles) fx->particles->startColor = surface.brakeColor;
    }
  }

  if (bike.accel < 0 && bike.speed > 1) {
    if (!audio.isPlaying()) audio.play();
    if (fx->particles) fx->particles->emissionEnabled = true;
    setVolume(audio, bike.speed / 60);
  } else {
    if (fx->particles) fx->particles->emissionEnabled = false;
    setVolume(audio, lerp(audio.volume, 0, clamp01(10 * dt)));
  }
}

void BikeEffects::wheelInAir(BikeControl& bike, size_t i, float dt) {
  if (i < bike.airTime_.size()) bike.airTime_[i] += dt;
  if (i + 1 == bike.wheels.size() && bike.tyreSound_) setVolume(*bike.tyreSound_, lerp(bike.tyreSound_->volume, 0, 0.3f));
  BikeControl::WheelEffect* fx = effectOf(bike, i, false);
  if (fx && fx->particles) fx->particles->emissionEnabled = false;
}

void BikeEffects::placeSounds(BikeControl& bike) {
  // An opponent's sounds come from where it rides; the player's own are heard close by.
  const bool spatial = bike.isAIControlled;
  auto& snd = bike.bikeSounds;
  for (const auto* h : {&snd.IdleEngine, &snd.LowEngine, &snd.HighEngine, &snd.lowCrash, &snd.nitro, &snd.switchGear})
    if (engine::AudioSource* s = h->get()) s->spatial = spatial;
  for (auto& fx : bike.wheelEffects_)
    if (engine::AudioSource* s = fx.audio.get()) s->spatial = spatial;
}

void BikeEffects::engineLoad(BikeControl& bike) {
  placeSounds(bike);
  // Each layer crossfades from its on-throttle take (altMix 0) to its
  // off-throttle take (altMix 1) as the throttle closes.
  auto& snd = bike.bikeSounds;
  const float off = 1 - clamp01(bike.accel);
  engine::AudioSource* lead = snd.IdleEngine ? snd.IdleEngine.get() : (snd.LowEngine ? snd.LowEngine.get() : snd.HighEngine.get());
  if (!lead) return;
  const float mix = lerp(lead->altMix, off, kLoadEase);
  for (engine::AudioSource* layer : {snd.IdleEngine.get(), snd.LowEngine.get(), snd.HighEngine.get()})
    if (layer) layer->altMix = mix;
}

void BikeEffects::engineSound(BikeControl& bike) {
  engineLoad(bike);
  wind(bike);
  const auto& s = bike.bikeSetting;
  const float span = s.shiftUpRPM - s.idleRPM;
  const float rise = span > 0 ? (bike.motorRPM - s.idleRPM) / span : 0.0f;
  bike.Pitch = engine::mathf::clamp(rise + 1.2f, 1, 10);
  bike.shiftTime = engine::mathf::moveTowards(bike.shiftTime, 0, 0.1f);

  auto& snd = bike.bikeSounds;
  if (bike.Pitch == 1 || bike.currentGear == 0) {
    easeVolume(snd.IdleEngine, 1, 0.1f);
    easeVolume(snd.LowEngine, 0.5f, 0.1f);
    easeVolume(snd.HighEngine, 0, 0.1f);
    return;
  }
  easeVolume(snd.IdleEngine, 1.8f - bike.Pitch, 0.1f);
  const bool revvingUp = (bike.Pitch > bike.PitchDelay || bike.accel > 0) && bike.shiftTime == 0;
  easeVolume(snd.LowEngine, revvingUp ? 0.0f : 1.0f, 0.2f);
  easeVolume(snd.HighEngine, revvingUp ? 1.0f : 0.0f, 0.2f);
  if (snd.HighEngine) snd.HighEngine->pitch = bike.Pitch;
  if (snd.LowEngine) snd.LowEngine->pitch = bike.Pitch;
  bike.PitchDelay = bike.Pitch;
}

void BikeEffects::gearChange(BikeControl& bike) {
  if (bike.bikeSounds.switchGear) bike.bikeSounds.switchGear->play();
}

void BikeEffects::collision(BikeControl& bike) {
  if (bike.bikeSounds.lowCrash) bike.bikeSounds.lowCrash->play();
}

}  // namespace game
