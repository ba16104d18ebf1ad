// Checks a canvas's layout as it would be drawn at the current screen size:
// what a player would see as broken. Faults, one line each:
//   - a drawn widget (an image with colour, a text with content) that leaves
//     the canvas or is cut by a mask it is partly under;
//   - a text whose lines (wrapped when it wraps) are wider or taller than its
//     rectangle;
//   - two drawn widgets that overlap where neither holds the other.
// Not counted: widgets that cover the whole canvas (backdrops), the parts of
// a slider (one widget), widgets entirely hidden by their mask, and widgets
// drawn before a full-canvas backdrop that takes the pointer (a window over
// them covers them on purpose).
#pragma once

#include <string>
#include <vector>

namespace engine {

class Canvas;

std::vector<std::string> checkLayout(Canvas& canvas);

}  // namespace engine
