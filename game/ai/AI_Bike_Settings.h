// On an opponent's bike: its difficulty levels (one per skill, chosen by
// AI_Movement::Skill) and the speed caps it keeps while steering, as
// fractions of its top speed in bands of the steering command.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace game {

class AI_Bike_Settings : public engine::Component {
 public:
  // One skill level.
  struct difficultyVariables {
    std::string name;                    // label of the level
    float waitTime = 0;                  // s a rider may stay slow (speed <= 5) before it is put back on its path
    float nodeFollowDistance = 0;        // m, distance at which a node counts as reached
    float maxSpeedMultiplier = 1;        // multiplies the bike's forward speed limit, > 0
    float enginePowerMultiplier = 1;     // multiplies the bike's engine power, > 0
    float tyresStiffnessMultiplier = 1;  // multiplies the bike's tyre stiffness, > 0
    void reflect(engine::Reflector& r);
  };

  // --- settings ---
  std::vector<difficultyVariables> difficultyLevels;  // entry i is used for Skill = i + 1
  float Steer_Less_2 = 1;   // speed-cap factor while the steering command is <= 0.2 (every left steer too)
  float Steer_Less_4 = 0;   // factor while 0.2 < steering <= 0.4
  float Steer_Less_6 = 0;   // factor while 0.4 < steering <= 0.6
  float Steer_Less_8 = 0;   // factor while 0.6 < steering <= 0.8
  float Steer_Less_10 = 0;  // factor while 0.8 < steering <= 1.0
  float Steer_More_10 = 0;  // factor while steering > 1.0

  // The cap factor for a signed steering command s. The bands read s itself,
  // not its size: a steer to the left (s < 0) is in the first band.
  float factorForSteer(float s) const;

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
