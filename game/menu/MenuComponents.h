#pragma once
namespace game {
// Registers the boot, menu, level-selection and garage components for scene files.
void registerMenuComponents();
}
