// The developer overlay (Dear ImGui, F1): the object tree, the selected
// object's component fields through reflection (editable), physics debug
// lines and frame timings. Never part of the game's own UI.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace engine {
class World;
class GameObject;
namespace gl {
class Renderer;
}
}  // namespace engine

namespace app {

// CPU figures of one frame, ms.
struct FrameFigures {
  double world = 0;      // logic and physics (World::frame)
  double gather = 0;     // walking the world for the renderer
  double submit = 0;     // OpenGL submission of the 3D frame
  double ui = 0;         // UI drawing
  int drawCalls = 0;     // 3D draw calls
  int triangles = 0;     // 3D triangles
};

class DevOverlay {
 public:
  DevOverlay(SDL_Window* window, void* glContext);
  ~DevOverlay();
  DevOverlay(const DevOverlay&) = delete;
  DevOverlay& operator=(const DevOverlay&) = delete;

  void toggle() { visible_ = !visible_; }
  bool visible() const { return visible_; }
  // Passes an event to the overlay; true when the overlay took it.
  bool handle(const SDL_Event& e);
  // The overlay holds the mouse (the game's UI does not get it).
  bool wantsPointer() const;
  // Adds the opponents' paths and the physics shapes as lines when those views are on.
  void addDebugLines(engine::World& world, engine::gl::Renderer& renderer);
  // Draws the overlay over the frame when visible.
  void draw(engine::World& world, const FrameFigures& figures);

 private:
  void drawTree(engine::GameObject* o);
  void drawInspector(engine::GameObject* o);

  bool ready_ = false;               // ImGui initialised
  bool visible_ = false;             // shown (F1)
  bool physicsLines_ = false;        // draw the physics shapes
  bool pathLines_ = true;            // draw the opponents' paths (nodes, brake and boost marks)
  uint64_t selectedId_ = 0;          // id of the selected object, 0 = none
  float history_[4][120] = {};       // ms per frame: world, gather, submit, ui
  int historyAt_ = 0;                // next slot of history_
};

}  // namespace app
