// The faces UI texts are drawn in, baked once into a glyph atlas: DejaVu Sans
// (regular and bold) for body text and League Spartan Bold, the display face,
// for titles and numbers. Headless: the atlas is a bitmap in memory (the
// window's UI renderer uploads it) and the metrics measure lines for layout
// checks without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class UiFont : int { Sans = 0, Display = 1 };

class FontFace {
 public:
  static constexpr float kBakeSize = 48;   // px, glyph height the atlas is baked at
  static constexpr int kAtlasSize = 1024;  // px per atlas side
  static constexpr uint32_t kFirst = 32;   // first code point baked
  static constexpr uint32_t kCount = 224;  // code points baked (32..255)

  struct Glyph {
    float x0, y0, x1, y1;  // px in the atlas
    float xoff, yoff;      // px from the pen to the glyph's top left, at the baked size
    float advance;         // px at the baked size
  };

  // The face for a text's font and weight (the display face has one weight).
  // Loaded on first use; a face whose file cannot be read logs one error and
  // measures and draws as the sans face of that weight.
  static const FontFace& get(UiFont font, bool bold);

  // Loads and bakes a font file; false with the reason.
  bool load(const std::string& file, std::string& error);
  bool ok() const { return ok_; }
  const std::string& file() const { return file_; }

  // Width in px of one line of `text` (UTF-8) at `size` px.
  float lineWidth(const std::string& text, float size) const;
  // Height in px of one line at `size` (ascent to descent).
  float lineHeight(float size) const { return (ascent_ - descent_) * size / kBakeSize; }
  float ascent(float size) const { return ascent_ * size / kBakeSize; }
  // The glyph drawn for a code point (a '?' for one outside the atlas).
  const Glyph& glyph(uint32_t cp) const;
  // The atlas, kAtlasSize x kAtlasSize bytes of coverage.
  const std::vector<unsigned char>& atlas() const { return atlas_; }

 private:
  std::vector<Glyph> glyphs_;          // code points kFirst.. in order
  std::vector<unsigned char> atlas_;   // coverage per px
  float ascent_ = 0, descent_ = 0;     // px at the baked size (descent negative)
  std::string file_;                   // the file it came from
  bool ok_ = false;                    // loaded
};

// Decodes UTF-8 to code points; bytes that do not decode become '?'.
std::vector<uint32_t> decodeUtf8(const std::string& s);

}  // namespace engine
