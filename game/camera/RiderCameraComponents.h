#pragma once
namespace game {
// Registers the rider, air-control, log and chase-camera components for scene files
// (and the animator and ragdoll joints they use).
void registerRiderCameraComponents();
}  // namespace game
