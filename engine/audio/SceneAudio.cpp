#include "engine/audio/SceneAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
constexpr float kTeleport = 30;      // world units moved between two renders that count as a cut, not a speed
constexpr float kDopplerEase = 0.2f; // share of the way to the new doppler factor per render
}  // namespace

int SceneAudio::framesFor(double dt) {
  const double exact = dt * rate() + carry_;
  // A hair over the floor: 1/100 s at 44.1 kHz is 441 samples, not 440.99999.
  const double whole = std::floor(exact + 1e-6);
  carry_ = exact - whole;
  return static_cast<int>(whole);
}

void SceneAudio::place(World& world) {
  AudioListener* listener = world.findObjectOfType<AudioListener>();
  const double now = world.time().time;
  mixer_.setEcho(listener ? listener->echoDelay : 0, listener ? listener->echoGain : 0);
  if (!listener) {
    for (AudioSource* s : sources_) s->placement = {};
    listenerTime_ = -1;
    tracks_.clear();
    return;
  }
  const Transform& lt = listener->transform();
  const Vector3 at = lt.position(), right = lt.right();
  const double elapsed = listenerTime_ >= 0 ? now - listenerTime_ : 0;
  // Velocities come from the moves since the last render; a jump (a respawn, a camera cut) is no speed.
  auto velocity = [&](const Vector3& from, const Vector3& to, double dt) {
    if (dt <= 1e-6) return Vector3::zero();
    const Vector3 v = (to - from) / static_cast<float>(dt);
    return (to - from).magnitude() > kTeleport ? Vector3::zero() : v;
  };
  const Vector3 listenerVelocity = velocity(listenerAt_, at, elapsed);
  listenerAt_ = at;
  listenerTime_ = now;
  const float c = listener->speedOfSound;
  for (AudioSource* s : sources_) {
    if (!s->spatial) {
      s->placement = {};
      continue;
    }
    const Vector3 p = s->transform().position();
    auto [it, fresh] = tracks_.try_emplace(s, Track{p, 1, now, renders_});
    Track& track = it->second;
    track.seen = renders_;
    const Vector3 toListener = at - p;
    const float d = toListener.magnitude();
    const float near = std::max(s->minDistance, 1e-3f), far = std::max(s->maxDistance, near * 1.01f);
    // Inverse distance beyond the near radius, eased to silence at the far one.
    const float fade = std::clamp((far - d) / (far - near), 0.0f, 1.0f);
    s->placement.gain = std::min(1.0f, near / std::max(d, near)) * fade * (2 - fade);
    s->placement.pan = d > 1e-3f ? std::clamp(-Vector3::dot(toListener, right) / d, -1.0f, 1.0f) * 0.7f : 0.0f;
    float target = 1;
    if (!fresh && d > 1e-3f && listener->dopplerScale > 0) {
      const Vector3 n = toListener / d;  // from the source to the listener
      const Vector3 sourceVelocity = velocity(track.position, p, now - track.time);
      const float vs = std::clamp(Vector3::dot(sourceVelocity, n) * listener->dopplerScale, -0.5f * c, 0.5f * c);
      const float vl = std::clamp(Vector3::dot(listenerVelocity, n) * listener->dopplerScale, -0.5f * c, 0.5f * c);
      target = std::clamp((c - vl) / (c - vs), 0.5f, 2.0f);
    }
    if (now != track.time || fresh) {
      track.pitch += (target - track.pitch) * (fresh ? 1.0f : kDopplerEase);
      track.position = p;
      track.time = now;
    }
    s->placement.pitch = track.pitch;
  }
  // Forget the sources that were not heard this time.
  for (auto it = tracks_.begin(); it != tracks_.end();) it = it->second.seen == renders_ ? std::next(it) : tracks_.erase(it);
}

void SceneAudio::render(World& world, float* stereo, int frames) {
  if (frames <= 0) return;
  if (world_ != &world) {
    mixer_.reset();
    tracks_.clear();
    listenerTime_ = -1;
    world_ = &world;
  }
  ++renders_;
  sources_.clear();
  for (AudioSource* s : world.findObjectsOfType<AudioSource>())
    if (s->isActiveAndEnabled() && s->isPlaying()) sources_.push_back(s);
  place(world);
  mixer_.mix(sources_, stereo, frames, world.time().timeScale == 0);
}

}  // namespace engine
