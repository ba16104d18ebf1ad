// Textures by name for materials and UI images: the procedural ones, or a
// PNG under content/textures/NAME.png. Unknown names give white (logged once).
#pragma once

#include <GL/glew.h>

#include <string>
#include <unordered_map>

namespace engine::gl {

class Textures {
 public:
  ~Textures();
  // The texture of this name (uploaded on first use, mipmapped, repeating),
  // its texels read as they are: data maps (normals) and the UI's pictures.
  GLuint get(const std::string& name) { return load(name, false); }
  // The same picture as a colour texture of the lit pass: texels read as sRGB,
  // so sampling (and mipmapping) gives linear values.
  GLuint getColor(const std::string& name) { return load(name, true); }
  GLuint white() { return get("white"); }
  // Size of a texture in px (0 for unknown).
  void size(const std::string& name, int& w, int& h);

 private:
  GLuint load(const std::string& name, bool srgb);
  struct Entry {
    GLuint id = 0;  // GL texture name
    int w = 0;      // px
    int h = 0;      // px
  };
  std::unordered_map<std::string, Entry> byName_;      // loaded textures, read as they are
  std::unordered_map<std::string, Entry> srgbByName_;  // loaded colour textures, read as sRGB
};

}  // namespace engine::gl
