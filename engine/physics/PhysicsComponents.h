#pragma once
namespace engine {
// Registers the physics components (bodies, colliders, wheel colliders) for scene files.
void registerPhysicsComponents();
}
