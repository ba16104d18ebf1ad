// The rider's values for the headless report, looked up by bike.
#pragma once

#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace game {

class BikeControl;

// {"timer", "animatorEnabled"} of the bike's rider; empty without a rider.
nlohmann::json riderSample(engine::World& world, const BikeControl& bike);
// Crashes the bike's rider has begun (crash flag going from off to on).
int riderCrashes(engine::World& world, const BikeControl& bike);

}  // namespace game
