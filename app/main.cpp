// redline: the game in a window, or headless for tests, benchmarks and riders.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/HeadlessRunner.h"
#include "app/ReplayRunner.h"
#include "app/WindowRunner.h"
#include "engine/core/BuildInfo.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/DisplaySettings.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSettings.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/common/GameScenes.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/menu/Controls_Settings.h"
#include "game/menu/Display_Settings.h"
#include "game/race/Bike_Manager.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/race/Replay.h"
#include "game/race/ReplayRecorder.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::parseCommandLine(args);
  switch (parsed.outcome) {
    case app::ParseOutcome::Help: std::cout << app::usageText(); return 0;
    case app::ParseOutcome::Version: std::cout << "redline " << engine::buildVersionText() << '\n'; return 0;
    case app::ParseOutcome::Error: std::cerr << parsed.error << '\n'; return 2;
    case app::ParseOutcome::Run: break;
  }
  app::AppOptions options = parsed.options;

  game::registerGameComponents();
  // --replay: the recorded run decides the scene and starts from its own store,
  // kept in a scratch data directory (the player's is never touched).
  game::Replay replay;
  std::string replayDir;
  if (!options.replayFile.empty()) {
    std::string why;
    if (!app::loadReplayOption(options.replayFile, replay, why)) {
      std::cerr << why << '\n';
      return 2;
    }
    options.scene = replay.scene;
    char dirTemplate[] = "/tmp/redline-replay-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
      std::cerr << "redline: --replay: cannot make a scratch data directory\n";
      return 2;
    }
    replayDir = options.dataDir = dirTemplate;
  }
  std::string scene = options.scene.empty() ? game::kBootScene : options.scene;
  if (!engine::SceneLoader::sceneExists(scene)) {
    std::cerr << "redline: unknown scene " << engine::quoteText(scene) << '\n';
    return 2;
  }

  std::string dataDir = engine::resolveDataDir(options.dataDir);
  engine::setDataDir(dataDir);
  // Each run's part of the log starts with the version that wrote it.
  engine::log_to_file(dataDir + "/redline.log", "redline " + engine::buildVersionText());
  engine::Prefs::instance().open(dataDir + "/prefs.sqlite");
  // The player's riding keys and pad buttons, as the settings stored them.
  game::Controls_Settings::loadBindings(engine::Prefs::instance());
  // How the window shows the game, as the settings stored it (the command line's size and fullscreen win).
  {
    engine::DisplaySettings d = game::readDisplay(engine::Prefs::instance());
    // A scripted screenshot is taken at the size it asks for, whatever the store says.
    if (options.sizeGiven || !options.screenshotFile.empty()) d.width = options.width, d.height = options.height;
    if (!options.screenshotFile.empty()) d.fullscreen = false;
    if (options.fullscreen) d.fullscreen = true;
    engine::DisplaySettings::set(d);
    game::Display_Settings::applyInGame(d);
  }

  engine::World world;
  {
    // Every level run is recorded (see ReplayRecorder); it is made before the
    // first scene builds, so it knows the random generator's place.
    game::ReplayRecorder& recorder = world.system<game::ReplayRecorder>();
    recorder.recordFile = options.recordFile;
    if (!replayDir.empty()) app::prepareReplay(world, replay);
  }
  if (options.level > 0 || options.bike >= 0) {
    // What the menu would hand to a mode scene: the settings holder with the chosen level and bike.
    engine::GameObject* holder = world.createObject("ILDS");
    game::ILDS* ilds = holder->addComponent<game::ILDS>();
    ilds->settings.levelChosen = options.level > 0 ? options.level - 1 : 0;
    // Without --bike the store's last bike, as the garage left it; --bike is a test ride of
    // any bike, owned or not.
    ilds->settings.bikeIndex = options.bike >= 0 ? options.bike : engine::Prefs::instance().getInt(game::keys::kLastBike);
    ilds->settings.anyBike = options.bike >= 0;
  }
  std::string error;
  if (!world.timedLoad(scene, error)) {
    std::cerr << "redline: " << error << '\n';
    return 2;
  }
  if (!replayDir.empty()) {
    app::startReplayClock(world, replay);
    const int code = app::runReplay(world, replay, options);
    engine::Prefs::instance().close();
    engine::log_to_file("");
    std::error_code ec;
    std::filesystem::remove_all(replayDir, ec);
    return code;
  }
  if (options.bike >= 0) {
    // The chosen bike reaches a level through its bike manager; other scenes have none to choose.
    bool managed = false;
    for (engine::GameObject* r : world.roots()) managed = managed || r->getComponentInChildren<game::Bike_Manager>(true);
    if (!managed) {
      std::cerr << "redline: --bike needs a mode scene (\"" << game::kImpossibleScene << "\", \""
                << game::kChallengeScene << "\" or \"" << game::kRacingScene << "\"); \"" << scene
                << "\" has no bikes to choose from\n";
      return 2;
    }
  }
  std::vector<game::Complete_Level*> riders;  // the bikes that ride this scene's levels
  for (engine::GameObject* r : world.roots())
    for (game::Complete_Level* c : r->getComponentsInChildren<game::Complete_Level>(true))
      if (c->enabled()) riders.push_back(c);
  const std::pair<const char*, bool> needLevels[] = {
      {"--level", options.level > 0}, {"--autopilot", options.autopilot}, {"--list-levels", options.listLevels}};
  for (const auto& [flag, asked] : needLevels) {
    if (asked && riders.empty()) {
      std::cerr << "redline: " << flag << " needs a mode scene (\"" << game::kImpossibleScene << "\", \""
                << game::kChallengeScene << "\" or \"" << game::kRacingScene << "\"); \"" << scene
                << "\" has no levels\n";
      return 2;
    }
  }
  if (options.listLevels) {
    // One line per level: number, the three-star and two-star times, name.
    const std::vector<engine::Handle<engine::GameObject>>& levels = riders.front()->allLevels;
    for (size_t i = 0; i < levels.size(); ++i) {
      const game::Level_Stats* stats = levels[i] ? levels[i]->getComponent<game::Level_Stats>() : nullptr;
      std::cout << i + 1 << '\t' << (stats ? stats->timeFor3Stars : 0) << '\t' << (stats ? stats->timeFor2Stars : 0)
                << '\t' << (stats ? stats->levelName : std::string()) << '\n';
    }
    engine::Prefs::instance().close();
    engine::log_to_file("");
    return 0;
  }
  if (options.level > 0) {
    const int count = riders.front()->levelCount();
    if (options.level > count) {
      const char* mode = game::modeNameOfScene(scene);
      std::cerr << "redline: --level " << engine::clipText(options.levelText) << ": "
                << (mode ? std::string(mode) : "scene " + engine::quoteText(scene)) << " has levels 1–" << count << '\n';
      return 2;
    }
  }
  if (options.autopilot) {
    game::Autopilot* pilot = world.createObject("Autopilot")->addComponent<game::Autopilot>();
    pilot->keys = options.autopilotKeys;
    if (options.autopilotNovice) pilot->makeNovice(options.seed);
  }
  if (options.lowQuality) engine::RenderSettings::setQualityLevel(0);
  int code = options.headless ? app::runHeadless(world, options) : app::runWindowed(world, options);
  engine::Prefs::instance().close();
  engine::log_to_file("");
  return code;
}
