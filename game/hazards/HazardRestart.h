// A new attempt at a level (the first, a retry, the next level) meets its
// hazards as the first attempt did: every released obstacle back in its place
// (boulders, rolling stones, volcano rocks, loose bodies), every landslide
// and volcano cleared and starting again, every swinging log and crusher at
// the start of its cycle and every rotor at the angle it was built with. So
// the same ride meets the same hazards on every try, and a player can learn a
// level.
#pragma once

namespace engine {
class World;
}

namespace game {

// Restarts the hazards of every shown level of the world.
void restartHazards(engine::World& world);

}  // namespace game
