#pragma once
namespace game {
// Registers every engine and game component under its scene-file name.
void registerGameComponents();
}
