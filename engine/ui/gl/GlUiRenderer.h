// Draws the canvases with OpenGL: images (tint, fill, rotation, scale) and
// texts in DejaVu Sans (regular and bold, baked with stb_truetype), scaled
// from the reference canvas to the drawable.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "engine/render/gl/GlShader.h"
#include "engine/render/gl/GlTextures.h"
#include "engine/ui/UiLayout.h"

namespace engine {
class World;
class Text;
class Image;
}  // namespace engine

namespace engine::gl {

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Loads the fonts and compiles the shader; false with the reason.
  bool init(Textures& textures, std::string& error);
  // Draws every active canvas of the world over a drawable of w x h px.
  void draw(World& world, int width, int height);
  int drawCalls() const { return drawCalls_; }

  // Width in reference px of one line of `text` at `size` (for tests of the layout).
  float lineWidth(const std::string& text, float size, bool bold) const;

 private:
  struct Glyph {
    float x0, y0, x1, y1;     // px in the atlas
    float xoff, yoff;         // px from the pen to the glyph's top left, at the baked size
    float advance;            // px at the baked size
  };
  struct Font {
    GLuint texture = 0;                // R8 atlas
    std::vector<Glyph> glyphs;         // code points 32..255
    float ascent = 0, descent = 0;     // px at the baked size (descent negative)
    bool ok = false;                   // loaded
  };
  struct Vertex {
    float x, y, u, v, r, g, b, a;      // px (screen, y down), uv, colour
  };

  bool loadFont(Font& f, const std::string& file, std::string& error);
  void drawImage(const Image& img, const UiRect& rect, float scale, const Color& tint);
  void drawText(const Text& text, const UiRect& rect, float scale);
  void flush(GLuint texture, bool alphaFromRed);
  void quad(const Vector2 p[4], const Vector2 uv[4], const Color& c);

  Shader shader_;                 // textured, coloured triangles
  Textures* textures_ = nullptr;  // sprite textures
  Font regular_, bold_;           // DejaVu Sans and DejaVu Sans Bold
  GLuint vao_ = 0, vbo_ = 0;      // streaming vertex buffer
  std::vector<Vertex> verts_;     // batch being built
  int width_ = 0, height_ = 0;    // px, drawable
  int drawCalls_ = 0;             // draw calls of the last frame
  static constexpr float kBakeSize = 48;   // px, glyph height the atlas is baked at
  static constexpr int kAtlasSize = 1024;  // px per atlas side
};

}  // namespace engine::gl
