// Registers the online-services components with the scene loader.
#pragma once

namespace game {

void registerServicesComponents();

}  // namespace game
