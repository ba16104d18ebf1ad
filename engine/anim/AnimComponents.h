#pragma once
namespace engine {
// Registers the animation components ("Animator") for scene files.
void registerAnimComponents();
}
