// The flashing lights and siren a police bike carries: twelve flash steps of
// 1 / time seconds each (two red flashes, two blue, then a pause), the siren
// playing while the lights are on and muted while they are off. The chase
// camera's police-light button switches activeLight.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
class Light;
}  // namespace engine

namespace game {

class PoliceLights : public engine::Component {
 public:
  // --- settings ---
  bool activeLight = true;                                // lights and siren on
  float time = 20;                                        // flash steps per second, >= 0
  engine::Handle<engine::AudioSource> policeAudioSource;  // the siren; may be missing
  std::vector<std::string> policeAudioClips;              // siren clip names; one is chosen at random
  std::vector<engine::Handle<engine::Light>> RedLights;   // red flashers
  std::vector<engine::Handle<engine::Light>> BlueLights;  // blue flashers

  // --- run-time state ---
  float timer = 0;                                        // steps left in the current flash step, 1 -> 0
  int32_t lightNum = 0;                                   // current flash step, 1..12 (0 before the first)

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onFrame() override;

 private:
  // Gives the siren a clip drawn from policeAudioClips (none when the list is empty).
  void chooseClip();
  void setLights(bool red, bool blue);

  std::minstd_rand random_{std::random_device{}()};  // the clip draws
};

}  // namespace game
