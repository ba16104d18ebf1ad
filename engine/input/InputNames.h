// The names input comes in by: the keys of the keyboard as the window names
// them, and the virtual axes and buttons the game reads. Input scripts are
// checked against them, so a misspelt name is an error rather than a key
// nobody reads.
#pragma once

#include <string_view>

namespace engine {

// A key as the window's keyboard names it: one character for the keys that
// type one ("a", "7", "-", "ß"), else a lower-case name ("space", "left shift",
// "page up", "escape", "f1", "keypad 4").
bool isKeyName(std::string_view name);
// "Horizontal" or "Vertical".
bool isAxisName(std::string_view name);
// A virtual button the game reads ("Jump").
bool isButtonName(std::string_view name);

}  // namespace engine
