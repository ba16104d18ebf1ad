#pragma once
namespace engine {
// Registers the render components (lights, particles, cameras, renderers) for scene files,
// and the model reader for their "model" keys.
void registerRenderComponents();
}
