// Pictures in memory (RGBA8), and the procedural textures materials and UI
// images may name, so the game ships no third-party art.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct TextureImage {
  int width = 0;                // px
  int height = 0;               // px
  std::vector<uint8_t> rgba;    // width * height * 4 bytes, top row first
};

// The built-in textures: "white", "checker", "grid", "asphalt", "dirt",
// "grass", "stripes", "circle", "noise". False for other names.
bool proceduralTexture(const std::string& name, TextureImage& out);

}  // namespace engine
