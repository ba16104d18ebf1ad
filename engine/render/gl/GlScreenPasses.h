// The screen passes the display settings switch on and off: a bloom (the
// picture's bright parts, blurred at half size and added back as a glow) and
// edge smoothing in the manner of FXAA (each pixel on a contrast edge blended
// with its neighbours along the edge). Both read a finished picture in a
// texture; the renderer runs them in its post chain.
#pragma once

#include <GL/glew.h>

#include <string>

#include "engine/render/gl/GlShader.h"

namespace engine::gl {

// Gives framebuffer `fbo` a w x h px RGBA8 colour texture `color`, linear
// filtered and clamped at its edges (either name made when it is 0): the
// render targets of the renderer's post chain and of the screen passes.
void attachColorTarget(GLuint& fbo, GLuint& color, int w, int h);

class ScreenPasses {
 public:
  ScreenPasses() = default;
  ~ScreenPasses();
  ScreenPasses(const ScreenPasses&) = delete;
  ScreenPasses& operator=(const ScreenPasses&) = delete;

  // Compiles the passes' shaders; false with the reason in `error`.
  bool init(std::string& error);
  // The picture `src` (w x h px) with its glow, drawn into framebuffer `dstFbo` (w x h px).
  // `emptyVao` draws the full-screen triangle. Returns the draw calls made.
  int bloom(GLuint src, int w, int h, GLuint dstFbo, GLuint emptyVao);
  // The picture `src` (w x h px) with its edges smoothed, drawn into the bound
  // framebuffer and viewport. Returns the draw calls made.
  int antialias(GLuint src, int w, int h, GLuint emptyVao);

 private:
  struct Half {
    GLuint fbo = 0, color = 0;  // GL names
    int w = 0, h = 0;           // px
  };
  void ensure(Half& t, int w, int h);
  static void draw(GLuint emptyVao);

  Shader bright_, blur_, combine_, fxaa_;  // programs
  Half a_, b_;                             // half-size targets of the glow
};

}  // namespace engine::gl
