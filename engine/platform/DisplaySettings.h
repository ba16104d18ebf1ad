// How the game is shown on the desktop: in a window or fullscreen, the
// window's size, whether frames wait for the display's refresh, and a frame
// cap, the UI's scale, the sun's shadows, the bloom and the edge smoothing. One record for the process; the menu changes it, the window runner
// applies each change at once (it watches version()). Headless runs keep it
// and apply nothing.
#pragma once

#include <cstdint>

namespace engine {

struct DisplaySettings {
  bool fullscreen = false;  // the desktop's fullscreen, else a window
  int width = 1280;         // px, the window's width when not fullscreen, > 0
  int height = 720;         // px, the window's height, > 0
  bool vsync = true;        // each frame waits for the display's refresh
  int frameCap = 0;         // frames per second at most, 0 = no cap
  float uiScale = 1;        // the UI's size against its fit to the screen, 0.5..1
  bool shadows = true;      // the sun casts shadows (at high graphics)
  bool bloom = true;        // bright parts glow (at high graphics)
  bool antialias = true;    // edges are smoothed

  bool operator==(const DisplaySettings& o) const {
    return fullscreen == o.fullscreen && width == o.width && height == o.height && vsync == o.vsync &&
           frameCap == o.frameCap && uiScale == o.uiScale && shadows == o.shadows && bloom == o.bloom &&
           antialias == o.antialias;
  }

  // The record in force.
  static const DisplaySettings& current();
  // Replaces it; a record that differs counts as a change.
  static void set(const DisplaySettings& s);
  // Changes so far (the window runner applies the record when this moves on).
  static uint64_t version();
};

}  // namespace engine
