#pragma once
namespace game {
// Registers the bike components for scene files ("BikeControl", "Bike_Device_Controller").
void registerBikeComponents();
}  // namespace game
