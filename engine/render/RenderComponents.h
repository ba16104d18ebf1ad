#pragma once
namespace engine {
// Registers the render components (lights, particles, cameras, renderers) for scene files.
void registerRenderComponents();
}
