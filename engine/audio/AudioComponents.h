#pragma once
namespace engine {
// Registers the audio components for scene files.
void registerAudioComponents();
}
