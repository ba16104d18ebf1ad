#pragma once
namespace engine {
// Registers the UI components (canvas, rect transform, text, image, button, slider) for scene files.
void registerUiComponents();
}
