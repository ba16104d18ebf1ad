// Draws the canvases with OpenGL: images (tint, fill, rounded corners, soft
// shadows, rotation, scale) and texts in the UI's faces (FontFace atlases),
// scaled from the reference canvas to the drawable.
#pragma once

#include <GL/glew.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/render/gl/GlShader.h"
#include "engine/render/gl/GlTextures.h"
#include "engine/ui/FontFace.h"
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
  struct Vertex {
    float x, y, u, v, r, g, b, a;      // px (screen, y down), uv, colour
  };

  // The atlas texture of a face, uploaded on first use.
  GLuint fontTexture(const FontFace& face);
  void drawImage(const Image& img, const UiRect& rect, float scale, const Color& tint);
  // Nine pieces of a picture's corners, edges and middle over the rectangle x0..x1, y0..y1 (frame px),
  // corners `corner` px wide: a rounded rectangle from the disc, a soft one from the blur.
  void nineSlice(const UiRect& r, float x0, float y0, float x1, float y1, float corner, float scale, const Color& c);
  void drawText(const Text& text, const UiRect& rect, float scale);
  void flush(GLuint texture, bool alphaFromRed);
  void quad(const Vector2 p[4], const Vector2 uv[4], const Color& c);

  Shader shader_;                 // textured, coloured triangles
  Textures* textures_ = nullptr;  // sprite textures
  std::vector<std::pair<const FontFace*, GLuint>> fontTextures_;  // atlas texture per face
  GLuint vao_ = 0, vbo_ = 0;      // streaming vertex buffer
  std::vector<Vertex> verts_;     // batch being built
  int width_ = 0, height_ = 0;    // px, drawable
  int drawCalls_ = 0;             // draw calls of the last frame
};

}  // namespace engine::gl
