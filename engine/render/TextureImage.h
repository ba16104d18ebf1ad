// Pictures in memory (RGBA8), and the procedural textures materials and UI
// images may name, so the game ships no third-party art.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct TextureImage {
  int width = 0;                // px
  int height = 0;               // px
  std::vector<uint8_t> rgba;    // width * height * 4 bytes, top row first
};

// The built-in textures: "white", "checker", "grid", "asphalt", "dirt",
// "grass", "stripes", "circle", "noise", "chevron", "soft" (a blurred disc for
// shadows), and the icons drawn as shapes: "star", "heart", "trophy_gold",
// "trophy_silver", "trophy_bronze", "padlock", "coin", "gear", "arrow_left",
// "arrow_right", "pause". False for other names.
bool proceduralTexture(const std::string& name, TextureImage& out);

// Decodes PNG, JPEG, BMP or GIF bytes (downloaded pictures) into RGBA8.
// The size the header claims is checked against maxPixels before any pixel
// is decoded. False with a one-line reason for anything else: not a picture,
// too many pixels, truncated or damaged data.
bool decodeImage(const std::string& bytes, size_t maxPixels, TextureImage& out, std::string& error);

// Pictures made at run time (downloads), by name, for the renderers to find
// next to the procedural and packaged textures. Frame thread only.
class TextureStore {
 public:
  static TextureStore& instance();
  // Keeps `image` under a new name ("runtime/N") and returns the name.
  std::string add(TextureImage image);
  // Keeps `image` under `name` (the textures models carry), replacing one of that name.
  void put(const std::string& name, TextureImage image);
  void remove(const std::string& name);
  // The picture of that name, or null.
  const TextureImage* find(const std::string& name) const;
  size_t size() const { return images_.size(); }

 private:
  std::vector<std::pair<std::string, TextureImage>> images_;  // kept pictures with their names
  uint64_t next_ = 1;                                         // number of the next name
};

}  // namespace engine
