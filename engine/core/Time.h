// The clock of one world: scaled and real frame time, fixed physics step.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
  float deltaTime = 0;            // s, scaled time of this frame (the fixed step inside physics steps), >= 0
  float unscaledDeltaTime = 0;    // s, real time of this frame, >= 0
  float fixedDeltaTime = 0.02f;   // s, the physics step of scaled game time
  float maximumDeltaTime = 1.0f / 3.0f;  // s, cap on the scaled time one frame may add
  float timeScale = 1;            // factor of game time against real time, >= 0; 0 = paused
  double time = 0;                // s, scaled game time since the world started
  double unscaledTime = 0;        // s, real time since the world started
  double timeSinceLevelLoad = 0;  // s, scaled game time since the last scene load completed
  double fixedTime = 0;           // s, scaled game time at the last physics step
  uint64_t frameCount = 0;        // frames begun since the world started
  uint64_t physicsStepCount = 0;  // physics steps run since the world started
  bool inPhysicsStep = false;     // true while physics-step hooks run
};

}  // namespace engine
