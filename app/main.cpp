// redline: the game in a window, or headless for tests, benchmarks and riders.
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/HeadlessRunner.h"
#include "app/WindowRunner.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Prefs.h"
#include "game/GameComponents.h"
#include "game/common/GameScenes.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::parseCommandLine(args);
  switch (parsed.outcome) {
    case app::ParseOutcome::Help: std::cout << app::usageText(); return 0;
    case app::ParseOutcome::Version: std::cout << "redline " << REDLINE_VERSION << '\n'; return 0;
    case app::ParseOutcome::Error: std::cerr << parsed.error << '\n'; return 2;
    case app::ParseOutcome::Run: break;
  }
  app::AppOptions options = parsed.options;

  game::registerGameComponents();
  std::string scene = options.scene.empty() ? game::kBootScene : options.scene;
  if (!engine::SceneLoader::sceneExists(scene)) {
    std::cerr << "redline: unknown scene \"" << scene << "\"\n";
    return 2;
  }

  std::string dataDir = engine::resolveDataDir(options.dataDir);
  engine::log_to_file(dataDir + "/redline.log");
  engine::Prefs::instance().open(dataDir + "/prefs.sqlite");

  engine::World world;
  std::string error;
  if (!engine::SceneLoader::load(world, scene, &error)) {
    std::cerr << "redline: " << error << '\n';
    return 2;
  }
  int code = options.headless ? app::runHeadless(world, options) : app::runWindowed(world, options);
  engine::Prefs::instance().close();
  engine::log_to_file("");
  return code;
}
