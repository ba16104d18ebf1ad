// The window module's runner: SDL window and OpenGL context, the frame loop in real
// time (or at a fixed frame time for scripted runs and screenshots), devices,
// sound, the renderer, the UI and the developer overlay.
#include "app/WindowRunner.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

#include "app/DevOverlay.h"
#include "app/HeadlessRunner.h"
#include "engine/audio/sdl/SdlAudio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/sdl/SdlInput.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/platform/DisplaySettings.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/WebLink.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiPointerRouter.h"
#include "engine/ui/gl/GlUiRenderer.h"
#include "game/autopilot/Autopilot.h"
#include "game/common/PrefsKeys.h"
#include "game/race/ReplayRecorder.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

bool writeScreenshot(const std::string& file, int w, int h) {
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(file.c_str(), w, h, 4, pixels.data(), w * 4) != 0;
}

// Sums of the frame timings for the closing line and the overlay.
// The first frames compile shaders and upload meshes; the figures leave them out.
constexpr int kWarmUpFrames = 60;

struct Timings {
  double world = 0, gather = 0, submit = 0, submitWall = 0, ui = 0;  // ms summed over `frames`
  double drawCalls = 0, triangles = 0;                               // summed over `frames`
  int frames = 0;                                                    // frames summed
  int seen = 0;                                                      // frames drawn, warm-up included
  Clock::time_point start = Clock::now();                            // when counting began
};

// Runs the world in the window; the module entry's body.
int runInWindow(engine::World& world, const AppOptions& options) {
  const bool scripted = !options.screenshotFile.empty();
  std::vector<InputEvent> events;
  if (!readInputOption(options.inputFile, events)) return 2;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    std::cerr << "redline: cannot open a window: " << SDL_GetError() << '\n';
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // The window as the display settings say (the store's, or the command line's).
  const engine::DisplaySettings& display = engine::DisplaySettings::current();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (display.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("Redline Ridge", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        display.width, display.height, flags);
  if (!window) {
    std::cerr << "redline: cannot open a window: " << SDL_GetError() << '\n';
    SDL_Quit();
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::cerr << "redline: no OpenGL 3.3 core context: " << SDL_GetError() << '\n';
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  glewExperimental = GL_TRUE;
  GLenum glewStatus = glewInit();
  glGetError();  // GLEW may leave an enum error behind on core contexts
  if (glewStatus != GLEW_OK && glewStatus != GLEW_ERROR_NO_GLX_DISPLAY) {
    std::cerr << "redline: cannot load OpenGL: " << reinterpret_cast<const char*>(glewGetErrorString(glewStatus)) << '\n';
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  // Scripted runs go as fast as they can; play waits for the display's refresh unless the settings say not.
  auto applySwap = [&] {
    if (scripted || !engine::DisplaySettings::current().vsync) SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  };
  applySwap();
  uint64_t displayApplied = engine::DisplaySettings::version();  // the display settings' change the window shows
  engine::log_info(std::string("renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", OpenGL " +
                   reinterpret_cast<const char*>(glGetString(GL_VERSION)));

  int code = 0;
  {
    engine::gl::Renderer renderer;
    engine::gl::UiRenderer ui;
    std::string error;
    if (!renderer.init(error) || !ui.init(renderer.textures(), error)) {
      std::cerr << "redline: renderer: " << error << '\n';
      code = 1;
    }
    engine::sdl::InputDevices devices;
    engine::sdl::AudioDevice audio;
    if (!scripted) audio.open();
    // Links open in the browser only when a player is at the window.
    engine::WebLink::setOpeningEnabled(!scripted);
    DevOverlay overlay(window, context);

    Timings timings;
    bool running = code == 0, minimised = false;
    const double gameStart = world.time().time;
    const float fixedDt = static_cast<float>(options.frameDt);
    double runnerTime = 0;
    size_t nextEvent = 0;
    engine::Handle<game::Autopilot> pilot;  // the automatic rider, when asked for
    if (options.autopilot) pilot = world.findObjectOfType<game::Autopilot>();
    game::ReplayRecorder& recorder = world.system<game::ReplayRecorder>();  // every level run is recorded
    double lastGameTime = world.time().time;  // s, game time after the last frame
    double stillSince = 0;                    // s of runner time since game time last moved (or an event was pending)
    Clock::time_point last = Clock::now();
    while (running) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) running = false;
        if (e.type == SDL_WINDOWEVENT) {
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) minimised = true;
          if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
              e.window.event == SDL_WINDOWEVENT_EXPOSED)
            minimised = (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
        }
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
          if (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
            // The same switch as the display settings' (kept in the store with them).
            engine::DisplaySettings d = engine::DisplaySettings::current();
            d.fullscreen = !d.fullscreen;
            engine::DisplaySettings::set(d);
            game::writeDisplay(engine::Prefs::instance(), d);
            continue;
          }
          if (e.key.keysym.sym == SDLK_F1) {
            overlay.toggle();
            continue;
          }
        }
        if (overlay.handle(e)) continue;
        devices.handle(e);
      }
      if (!running) break;
      if (minimised) {
        // Real time stands still while the window is minimised.
        SDL_WaitEventTimeout(nullptr, 100);
        last = Clock::now();
        continue;
      }
      if (engine::DisplaySettings::version() != displayApplied) {
        // A change of the display settings shows at once: fullscreen or the window's size, the sync.
        displayApplied = engine::DisplaySettings::version();
        const engine::DisplaySettings& d = engine::DisplaySettings::current();
        SDL_SetWindowFullscreen(window, d.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!d.fullscreen) SDL_SetWindowSize(window, d.width, d.height);
        applySwap();
      }
      const Clock::time_point frameStart = Clock::now();
      int dw = 0, dh = 0, ww = 0, wh = 0;
      SDL_GL_GetDrawableSize(window, &dw, &dh);
      SDL_GetWindowSize(window, &ww, &wh);
      engine::Canvas::setScreenSize(dw, dh);
      engine::Canvas probe;
      devices.setPointerScale((ww > 0 ? static_cast<float>(dw) / ww : 1.0f) / probe.scaleFactor());

      Clock::time_point now = Clock::now();
      float realDt = std::chrono::duration<float>(now - last).count();
      last = now;
      float dt = scripted ? fixedDt : std::clamp(realDt, 0.0f, 0.25f);

      // A scripted run owns the axes: the devices would write them back to rest every frame.
      // A scripted "f1" press shows the developer overlay, as the key does (for screenshots of its views).
      for (size_t k = nextEvent; k < events.size() && events[k].t <= runnerTime + 1e-9; ++k)
        if (events[k].kind == InputEvent::Kind::Key && events[k].down && events[k].name == "f1") overlay.toggle();
      if (events.empty()) {
        devices.update();
      } else if (std::string clickError; !applyDueEvents(events, nextEvent, runnerTime, world, clickError)) {
        std::cerr << clickError << '\n';
        code = 2;
        break;
      }
      engine::Input& in = engine::Input::instance();
      // The automatic rider takes the throttle, brake, steering and nitro from the devices.
      if (pilot) pilot->drive(in);
      in.beginFrame();
      recorder.beginFrame(dt);
      if (!overlay.wantsPointer())
        engine::UiPointerRouter::route(world, {in.pointerPosition(), in.pointerDown(), in.pointerHeld(), in.pointerUp()});
      // Esc, Enter and the like press the shown screen's buttons that carry them.
      engine::UiPointerRouter::routeShortcuts(world, in);

      Clock::time_point t0 = Clock::now();
      world.frame(dt);
      recorder.afterFrame();
      double worldMs = msSince(t0);
      runnerTime += dt;
      audio.pump(world);

      Clock::time_point t1 = Clock::now();
      engine::RenderFrame frame = engine::buildRenderFrame(world, dw, dh);
      double gatherMs = msSince(t1);
      overlay.addDebugLines(world, renderer);
      renderer.draw(frame);
      Clock::time_point t2 = Clock::now();
      ui.draw(world, dw, dh);
      double uiMs = msSince(t2);
      overlay.draw(world, {worldMs, gatherMs, renderer.stats().cpuMs, uiMs, renderer.stats().drawCalls,
                           renderer.stats().triangles});
      // Long enough runs are counted after the warm-up; short ones whole.
      if (++timings.seen == kWarmUpFrames && (options.seconds <= 0 || options.seconds / fixedDt > 3 * kWarmUpFrames))
        timings = Timings{0, 0, 0, 0, 0, 0, 0, 0, timings.seen, Clock::now()};
      timings.world += worldMs;
      timings.gather += gatherMs;
      timings.submit += renderer.stats().cpuMs;
      timings.submitWall += renderer.stats().wallMs;
      timings.ui += uiMs;
      timings.drawCalls += renderer.stats().drawCalls;
      timings.triangles += renderer.stats().triangles;
      timings.frames++;

      bool done = options.seconds > 0 && world.time().time - gameStart >= options.seconds - 0.5 * fixedDt;
      // A script that ends on a paused game (the pause panel, a prompt) would
      // never reach its game time: once every event has run and the game has
      // stood still for a second of runner time (panels move on real time),
      // the picture is what the run was for.
      if (world.time().time != lastGameTime || nextEvent < events.size()) {
        lastGameTime = world.time().time;
        stillSince = runnerTime;
      }
      if (scripted && !done && runnerTime - stillSince >= 1.0) {
        engine::log_info("screenshot of a paused game");
        done = true;
      }
      if (scripted && done) {
        glFinish();
        if (!writeScreenshot(options.screenshotFile, dw, dh)) {
          std::cerr << "redline: cannot write " << options.screenshotFile << '\n';
          code = 1;
        }
        running = false;
      }
      SDL_GL_SwapWindow(window);
      if (const int cap = engine::DisplaySettings::current().frameCap; cap > 0 && !scripted) {
        // The frame cap: the rest of this frame's share of a second is slept.
        const auto due = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
        std::this_thread::sleep_until(due);
      }
      if (!scripted && done) running = false;
      if (world.quitRequested()) running = false;
      // A scripted run whose game time stands still still ends.
      if (scripted && runnerTime > options.seconds * 20 + 60) {
        std::cerr << "redline: game time stood still; no screenshot\n";
        code = 1;
        running = false;
      }
    }
    if (timings.frames > 0) {
      double wall = std::chrono::duration<double>(Clock::now() - timings.start).count();
      const double n = timings.frames;
      char line[320];
      std::snprintf(line, sizeof line,
                    "frames %d, %.1f fps; ms per frame: logic+physics %.2f, gather %.2f, render submit %.2f CPU "
                    "(%.2f wall), ui %.2f; %.0f draw calls, %.0f triangles",
                    timings.frames, n / std::max(wall, 1e-6), timings.world / n, timings.gather / n, timings.submit / n,
                    timings.submitWall / n, timings.ui / n, timings.drawCalls / n, timings.triangles / n);
      engine::log_info(line);
    }
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return code;
}

}  // namespace
}  // namespace app

// The executable finds this by name (app::kWindowEntry) after loading the module.
extern "C" int redline_run_windowed(engine::World* world, const app::AppOptions* options) {
  return app::runInWindow(*world, *options);
}
