#pragma once

namespace game {

// Registers the level hazards' components for scene files.
void registerHazardComponents();

}  // namespace game
