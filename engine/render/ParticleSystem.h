// A CPU particle system: game code sets emission and colour and asks for
// bursts; the system simulates particles each frame; the renderer draws
// them as billboards.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct Particle {
  Vector3 position;   // m, world
  Vector3 velocity;   // m/s, world
  Color color;        // current colour
  float size = 0.2f;  // m
  float age = 0;      // s since emission
  float lifetime = 1; // s it lives
};

class ParticleSystem : public Component {
 public:
  // Settings.
  bool emissionEnabled = true;        // continuous emission on
  float rateOverTime = 10;            // particles per second while emitting, >= 0
  Color startColor = Color::white();  // colour of new particles
  float startSize = 0.2f;             // m
  float startSpeed = 1;               // m/s along the object's forward (+z), spread by `spread`
  float startLifetime = 1;            // s
  float spread = 0.3f;                // 0..1, random cone around forward
  float gravity = 0;                  // m/s^2 pulling particles down
  int maxParticles = 200;             // cap on live particles
  bool playOnAwake = true;            // emits from the start

  void reflect(Reflector& r) override;
  void onFrame() override;

  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  // Emits n particles now.
  void emit(int n);
  const std::vector<Particle>& particles() const { return particles_; }
  uint64_t emittedTotal() const { return emittedTotal_; }  // particles emitted since creation

  void onCreated() override { playing_ = playOnAwake; }

 private:
  void spawn(int n);
  bool playing_ = true;               // continuous emission allowed
  float emitAccumulator_ = 0;         // fractional particles owed to the rate
  uint32_t rng_ = 0x9e3779b9u;        // per-system random state
  std::vector<Particle> particles_;   // live particles
  uint64_t emittedTotal_ = 0;         // count of particles ever emitted
};

}  // namespace engine
