#pragma once
namespace game {
// Registers the bike components for scene files ("BikeControl", "BikePaint", "BikeModelPoints",
// "Bike_Device_Controller").
void registerBikeComponents();
}  // namespace game
