// Services start-up and the usage-monitoring client: what the game passes on,
// what it logs, and the usage.jsonl file with its batches to a collector.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "ad_server_fixture.h"
#include "engine/core/BuildInfo.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/DataDir.h"
#include "game/services/CloudServices.h"
#include "game/services/Init_GameServices.h"
#include "game/services/MonitoringController.h"
#include "game/services/RaceMonitoring.h"
#include "game/services/UsageMonitor.h"

using game::MonitoringController;
using testing_ads::AdServer;
using testing_ads::TempDir;

namespace {

// A file that cannot be opened gives an empty result, not an error, so callers check the number of
// lines or their content. A cut or blank line makes parse throw, which fails the test.
std::vector<nlohmann::json> readLines(const std::string& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));  // throws on a bad line
  return out;
}

}  // namespace

class MonitoringTest : public ::testing::Test {
 protected:
  // The flag is static and outlives a test; left true, it would make EndAppStartUp do nothing in
  // the next one. MonitoringController's static calls reach the monitor of the current world, so
  // the world is made current before any of them.
  void SetUp() override {
    unsetenv("REDLINE_USAGE_COLLECTOR");
    engine::setDataDir(dir.str());
    MonitoringController::s_IsEndAppStartup = false;
    world.makeCurrent();
  }
  // Runs before the fixture's members are destroyed, so the data directory setting stops naming
  // `dir` while it still exists.
  void TearDown() override { engine::setDataDir(""); }
  std::string usageFile() const { return dir.str() + "/usage.jsonl"; }

  TempDir dir;
  engine::LogCapture log;
  engine::World world;
};

TEST_F(MonitoringTest, EveryOperationIsOneJsonLineAndTheLoggedOnesSayWhatThePartAsks) {
  MonitoringController::StartSdk();
  MonitoringController::EndAppStartUp({{"scene", "Menu"}});
  MonitoringController::EndAppStartUp();  // once per run, whichever overload comes first
  MonitoringController::StartView("");
  MonitoringController::StartView("Garage");
  MonitoringController::EndView("");
  MonitoringController::EndView("Garage");
  MonitoringController::LogBreadcrumb("");
  game::RaceMonitoring::LogButtonClick("Play", "Menu");
  MonitoringController::StartMoment("race", "level-3", true, {{"mode", "Racing"}});
  MonitoringController::EndMoment("race");
  MonitoringController::SetUserIdentifier("rider-7");
  MonitoringController::SetUserAsPayer();

  EXPECT_EQ(log.texts(), (std::vector<std::string>{"StartView 'Garage'", "EndView 'Garage'", "\"Play\" , \"Menu\"",
                                                   "UsageMonitor userId 'rider-7'"}));
  auto lines = readLines(usageFile());
  std::vector<std::string> events;
  for (auto& l : lines) {
    EXPECT_TRUE(l["time"].is_string());
    EXPECT_EQ(l["version"], engine::buildVersionText());
    events.push_back(l["event"]);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"start", "appStartupEnd", "viewStart", "viewEnd", "breadcrumb",
                                              "momentStart", "momentEnd", "userIdentifier", "payer"}));
  EXPECT_EQ(lines[0]["testMode"], false);
  EXPECT_EQ(lines[1]["properties"], (nlohmann::json{{"scene", "Menu"}}));
  EXPECT_EQ(lines[4]["message"], "\"Play\" , \"Menu\"");
  EXPECT_EQ(lines[5]["identifier"], "level-3");
  EXPECT_EQ(lines[5]["allowScreenShot"], true);
  EXPECT_TRUE(lines[6]["identifier"].is_null());
  EXPECT_TRUE(MonitoringController::s_IsEndAppStartup);
}

// Eighty lines do not fit in one file of 4000 bytes, so the older ones move to ".1". Both files
// must stay within the limit, so the change has to happen before the write that would cross it.
TEST_F(MonitoringTest, TheFileRotatesAtItsLimitAndNoLineIsCut) {
  game::UsageMonitor& m = world.system<game::UsageMonitor>();
  m.rotateBytes = 4000;
  for (int i = 0; i < 80; ++i) MonitoringController::LogBreadcrumb("crumb " + std::to_string(i));
  auto older = readLines(usageFile() + ".1"), newer = readLines(usageFile());
  EXPECT_LE(std::filesystem::file_size(usageFile() + ".1"), 4000u);
  EXPECT_LE(std::filesystem::file_size(usageFile()), 4000u);
  ASSERT_FALSE(newer.empty());
  EXPECT_EQ(newer.back()["message"], "crumb 79");
  // The two files hold the last lines without a gap.
  std::vector<nlohmann::json> all = older;
  all.insert(all.end(), newer.begin(), newer.end());
  // Works out which line should come first if only the oldest were dropped: with 50 lines left,
  // they must run from crumb 30 to crumb 79.
  const int first = 80 - static_cast<int>(all.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]["message"], "crumb " + std::to_string(first + i));
}

// The address is set before the events are logged, so that they are queued for sending. At 50
// lines a batch, 120 events need at least three requests.
TEST_F(MonitoringTest, BatchesReachTheCollectorWithoutHoldingAFrame) {
  AdServer server({});
  ASSERT_GT(server.port(), 0);
  game::UsageMonitor& m = world.system<game::UsageMonitor>();
  m.collectorUrl = server.base() + "/usage";
  for (int i = 0; i < 120; ++i) MonitoringController::LogBreadcrumb("b" + std::to_string(i));
  auto start = std::chrono::steady_clock::now();
  double longest = 0;
  // Ends when all are sent or after 10 s, so a stuck upload fails the checks below instead of
  // hanging.
  while (m.sent() < 120 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    auto t0 = std::chrono::steady_clock::now();
    world.frame(1 / 60.0f);
    longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(m.sent(), 120u);
  EXPECT_EQ(m.queued(), 0u);
  size_t received = 0;
  for (auto& r : server.requestsTo("/usage")) {
    EXPECT_LE(r["lines"].get<size_t>(), 50u);
    received += r["lines"].get<size_t>();
  }
  // The sum must be exact: a lost batch would make it smaller, one sent twice larger.
  EXPECT_EQ(received, 120u);
  EXPECT_LT(longest, 0.05);
}

// The usage collector redirected to another host: the batch is not posted
// there; the events stay queued for the next try.
TEST_F(MonitoringTest, ARedirectToAnotherHostSendsTheBatchNowhere) {
  for (const char* mode : {"redirect307-other-host", "redirect308-other-host"}) {
    SCOPED_TRACE(mode);
    AdServer server({"--misbehave", mode});
    ASSERT_GT(server.port(), 0);
    engine::World w;
    w.makeCurrent();
    game::UsageMonitor& m = w.system<game::UsageMonitor>();
    m.collectorUrl = server.base() + "/usage";
    log.clear();
    for (int i = 0; i < 10; ++i) MonitoringController::LogBreadcrumb("b" + std::to_string(i));
    auto start = std::chrono::steady_clock::now();
    while (server.requestsTo("/usage").empty() || w.system<engine::HttpClient>().activeCount() > 0) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) break;
      w.frame(1 / 60.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 5; ++i) w.frame(1 / 60.0f);
    EXPECT_EQ(m.sent(), 0u);
    EXPECT_EQ(m.queued(), 10u);
    EXPECT_TRUE(log.contains("usage monitor: sending 10 events to the collector failed (Redirect of a form to another "
                             "host refused (" + server.otherBase() + ")); they are kept for the next try"))
        << ::testing::PrintToString(log.texts());
    EXPECT_FALSE(server.requestsTo("/usage").empty());
    EXPECT_EQ(server.otherHostRequests(), std::vector<nlohmann::json>{});
  }
  world.makeCurrent();
}

// Of 15 events the queue takes 10; the other 5 miss the upload but are still written to the file,
// which does not depend on the queue.
TEST_F(MonitoringTest, AFullQueueSaysSoOnceAndTheFileKeepsEverything) {
  AdServer server({"--misbehave", "refuse"});
  ASSERT_GT(server.port(), 0);
  game::UsageMonitor& m = world.system<game::UsageMonitor>();
  m.collectorUrl = server.base() + "/usage";
  m.maxQueued = 10;
  for (int i = 0; i < 15; ++i) game::RaceMonitoring::LogButtonClick("B" + std::to_string(i), "Garage");
  EXPECT_EQ(m.queued(), 10u);
  EXPECT_EQ(readLines(usageFile()).size(), 15u);
  int fullLines = 0;
  // Adds 1 for each matching error line. The filter is needed because every button click logs a
  // line of its own.
  for (auto& l : log.lines()) fullLines += l.error && l.text.find("upload queue full (10 events)") != std::string::npos;
  EXPECT_EQ(fullLines, 1);
  // The refused batch is kept for the next try, said in one line.
  for (int i = 0; i < 200 && m.queued() == 10; ++i) {
    world.frame(1 / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (log.contains("usage monitor: sending 10 events to the collector failed (Cannot connect to destination host); "
                     "they are kept for the next try"))
      break;
  }
  EXPECT_TRUE(log.contains("usage monitor: sending 10 events to the collector failed (Cannot connect to destination "
                           "host); they are kept for the next try"));
  // A failed batch must stay in the queue, or its events would never reach the collector.
  EXPECT_EQ(m.queued(), 10u);
}

// Adding the component is enough to begin: the state is Initializing before any frame has run, and
// the success line comes with the next frame.
TEST_F(MonitoringTest, CloudServicesStartAsynchronouslyInProduction) {
  engine::GameObject* boot = world.createObject("Services");
  boot->addComponent<game::Init_GameServices>();
  auto& services = world.system<game::CloudServices>();
  EXPECT_EQ(services.state(), game::ServicesState::Initializing);
  EXPECT_EQ(services.environment(), "production");
  EXPECT_TRUE(log.texts().empty());
  world.frame(1 / 60.0f);
  EXPECT_EQ(services.state(), game::ServicesState::Initialized);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Congratulations!\nCloud services have been initialized successfully."}));
  // A bad environment name, empty or with a space in it, is refused by an exception from the call
  // itself, not through the callback.
  EXPECT_THROW(services.InitializeAsync({""}, [] {}), std::invalid_argument);
  EXPECT_THROW(services.InitializeAsync({"Prod uction"}, [] {}), std::invalid_argument);
}
