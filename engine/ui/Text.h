// A UI text: content, colour, size, alignment and face (DejaVu Sans, or the
// display face for titles and numbers; see FontFace).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/FontFace.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

class Text : public Graphic {
 public:
  // Settings.
  std::string text;                            // UTF-8 content; "\n" breaks lines
  float fontSize = 28;                         // px of the reference, line height
  TextAnchor alignment = TextAnchor::MiddleCenter;  // where the lines sit in the rectangle
  bool bold = false;                           // DejaVu Sans Bold instead of regular (the display face has one weight)
  UiFont font = UiFont::Sans;                  // Display: the display face, for titles and numbers
  bool wrap = false;                           // long lines break between words to fit the rectangle's width

  Text() { raycastTarget = false; }
  void reflect(Reflector& r) override;
  // The face it is drawn in.
  const FontFace& face() const { return FontFace::get(font, bold); }
};

// Splits `text` into the lines it is drawn in: at every "\n", and, when
// `maxWidth` > 0, between words wherever the next word would pass `maxWidth`
// as `measure` (px of one line) says. A word wider than the width alone
// stands on its own line (it is not cut).
std::vector<std::string> layoutLines(const std::string& text, float maxWidth,
                                     const std::function<float(const std::string&)>& measure);

}  // namespace engine
