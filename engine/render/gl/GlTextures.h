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
  // The texture of this name (uploaded on first use, mipmapped, repeating).
  GLuint get(const std::string& name);
  GLuint white() { return get("white"); }
  // Size of a texture in px (0 for unknown).
  void size(const std::string& name, int& w, int& h);

 private:
  struct Entry {
    GLuint id = 0;  // GL texture name
    int w = 0;      // px
    int h = 0;      // px
  };
  std::unordered_map<std::string, Entry> byName_;  // loaded textures
};

}  // namespace engine::gl
