#pragma once
namespace game {
// Registers every engine and game component under its scene-file name, and
// the game's sound clips by the names scene files give them.
void registerGameComponents();
}
