// Replays: the file keeps a run exactly (frames bit for bit, poses to their
// stored precision), refuses other files with one line, and a headless run
// recorded by the automatic rider re-simulates to the same finish time and the
// same final pose, while the same run with one input flipped does not; the
// store keeps each level's best and last run and no other file.
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "engine/core/BuildInfo.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/bike/RiderFigure.h"
#include "game/race/GhostRider.h"
#include "game/race/Replay.h"
#include "game/race/ReplayRecorder.h"
#include "tests/track_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A replay with something in every part of the format.
game::Replay sampleReplay() {
  game::Replay r;
  r.build = engine::buildVersionText();
  r.scene = "s1(Water)";
  r.chosen = true;
  r.levelChosen = 4;
  r.bikeIndex = 2;
  r.anyBike = true;
  r.mode = 1;
  r.level = 4;
  r.randomState = 0x0123456789abcdefull;
  r.clock.time = 123.456789;
  r.clock.fixedTime = 123.44;
  r.clock.timeScale = 0.5f;
  r.clock.frameCount = 7777;
  r.accumulator = 0.0123;
  engine::Prefs::Entry i{"PL_Money", engine::Prefs::Entry::Kind::Int, -42, 0, {}};
  engine::Prefs::Entry f{"GP_Vol", engine::Prefs::Entry::Kind::Float, 0, 0.25f, {}};
  engine::Prefs::Entry s{"name", engine::Prefs::Entry::Kind::String, 0, 0, std::string("a\0b", 3)};
  r.prefs = {i, f, s};
  engine::InputFrame a;
  a.horizontal = -0.3f;
  a.vertical = 1;
  a.keys = {"left shift", "space"};
  a.keysDown = {"space"};
  a.buttons = {"Jump"};
  a.buttonsDown = {"Jump"};
  engine::InputFrame b = a;
  b.keysDown.clear();
  b.buttonsDown.clear();
  b.horizontal = -0.0f;  // a sign the file must keep
  b.pointerHeld = true;
  b.pointer = {640.5f, 100.25f};
  b.acceleration = {0.1f, -0.9f, 0.2f};
  b.scroll = -2;
  b.physicalKeyPressed = "f5";
  b.padButtonPressed = "a";
  r.before.keys = {"w"};
  r.before.pointerHeld = true;
  r.tape.add(1.0f / 60, a);
  r.tape.add(1.0f / 60, b);
  // Input set inside the frame's steps: the first and the third.
  engine::InputFrame c = b;
  c.vertical = 0.37f;
  c.keys = {"left shift", "page up", "space"};
  c.keysDown = {"page up"};
  r.tape.addStep(0, c);
  c.horizontal = 0.5f;
  r.tape.addStep(2, c);
  r.tape.add(0.0213f, b);
  r.tape.add(0.0213f, engine::InputFrame());
  r.tape.addStep(1, a);
  r.frames = 4;
  r.result = "finished";
  r.seconds = 41.2345f;
  r.finalPosition = {1.5f, -2.25f, 300.125f};
  r.finalRotation = {0.1f, 0.2f, 0.3f, 0.9273618f};
  game::ReplayPose p;
  p.t = 0.1f;
  p.bikePosition = {1, 2, 3};
  p.bikeRotation = {0, 0.7071068f, 0, 0.7071068f};
  p.riderPosition = {1, 2.5f, 3};
  p.riderRotation = {0, 0, 0.3826834f, 0.9238795f};
  for (int k = 0; k < game::ReplayPose::kBones; ++k) p.bones[k] = {0.1f * (k % 3), 0, 0, 1};
  p.hips = {0, 0.912f, -0.05f};
  r.poses = {p, p};
  return r;
}

void expectNear(const engine::Quaternion& a, const engine::Quaternion& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
  EXPECT_NEAR(a.w, b.w, 1e-4f);
}

TEST(ReplayFileTest, KeepsEveryFrameToTheBitAndThePosesToTheirPrecision) {
  const game::Replay r = sampleReplay();
  game::Replay back;
  std::string error;
  ASSERT_TRUE(back.decode(r.encode(), "x.rpl", error)) << error;
  EXPECT_EQ(back.build, r.build);
  EXPECT_EQ(back.scene, r.scene);
  EXPECT_EQ(back.levelChosen, 4);
  EXPECT_EQ(back.bikeIndex, 2);
  EXPECT_TRUE(back.anyBike && back.chosen);
  EXPECT_EQ(back.mode, 1);
  EXPECT_EQ(back.randomState, r.randomState);
  EXPECT_EQ(back.clock.time, r.clock.time);
  EXPECT_EQ(back.clock.timeScale, 0.5f);
  EXPECT_EQ(back.clock.frameCount, 7777u);
  EXPECT_EQ(back.accumulator, r.accumulator);
  ASSERT_EQ(back.prefs.size(), 3u);
  EXPECT_EQ(back.prefs[0].intValue, -42);
  EXPECT_EQ(back.prefs[1].floatValue, 0.25f);
  EXPECT_EQ(back.prefs[2].stringValue, std::string("a\0b", 3));
  EXPECT_TRUE(back.before == r.before);
  ASSERT_EQ(back.tape.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(back.tape.frames()[i] == r.tape.frames()[i]) << "frame " << i;
  EXPECT_TRUE(std::signbit(back.tape.frames()[1].input.horizontal));
  ASSERT_EQ(back.tape.steps().size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(back.tape.steps()[i] == r.tape.steps()[i]) << "step " << i;
  EXPECT_EQ(back.result, "finished");
  EXPECT_EQ(std::memcmp(&back.seconds, &r.seconds, sizeof(float)), 0);
  EXPECT_TRUE(back.finalPosition == r.finalPosition);
  EXPECT_TRUE(back.finalRotation == r.finalRotation);
  ASSERT_EQ(back.poses.size(), 2u);
  const game::ReplayPose& p = back.poses[1];
  EXPECT_TRUE(p.bikePosition == r.poses[1].bikePosition);
  expectNear(p.bikeRotation, r.poses[1].bikeRotation);
  expectNear(p.riderRotation, r.poses[1].riderRotation);
  for (int k = 0; k < game::ReplayPose::kBones; ++k) expectNear(p.bones[k], r.poses[1].bones[k]);
  EXPECT_NEAR(p.hips.y, 0.912f, 0.0005f);
  EXPECT_NEAR(p.hips.z, -0.05f, 0.0005f);
}

TEST(ReplayFileTest, AFixedFrameTimeAndStillInputCostOneByteAFrame) {
  engine::InputTape tape;
  engine::InputFrame held;
  held.vertical = 1;
  for (int i = 0; i < 6000; ++i) tape.add(1.0f / 60, held);
  engine::ByteWriter w;
  tape.encode(w);
  EXPECT_LT(w.bytes().size(), 6000u + 16u);
  engine::ByteReader r(w.bytes());
  engine::InputTape back;
  ASSERT_TRUE(back.decode(r));
  EXPECT_EQ(back.size(), 6000u);
  EXPECT_TRUE(back.frames().back() == tape.frames().back());
}

TEST(ReplayFileTest, RefusesOtherFilesWithOneLine) {
  const std::string good = sampleReplay().encode();
  // The header: magic (8), format (4), body length (4), check (8).
  std::string future = good;
  future[8] = static_cast<char>(game::Replay::kFormat + 1);
  // Format 1 kept no input set inside physics steps.
  std::string older = good;
  older[8] = 1;
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  std::string lengthened = good + "x";
  std::string noBody = good.substr(0, 24);
  // A body whose check is right but whose contents are cut: re-sealed after cutting the tape's end.
  std::string resealed;
  {
    game::Replay r = sampleReplay();
    std::string bytes = r.encode();
    std::string body = bytes.substr(24, bytes.size() - 24 - 3);
    engine::ByteWriter w;
    w.raw(std::string_view(bytes.data(), 8));
    w.u32(game::Replay::kFormat);
    w.u32(static_cast<uint32_t>(body.size()));
    w.u64(engine::fnv1a64(body));
    w.raw(body);
    resealed = w.bytes();
  }
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "not a replay file"},
      {"another program's file", "\x89PNG\r\n\x1a\n0000000000000000000000", "not a replay file"},
      {"a newer format", future, "newer than this game reads"},
      {"an older format", older, "older than this game reads"},
      {"a flipped byte", flipped, "check sum differs"},
      {"a byte too many", lengthened, "wrong length"},
      {"cut after the header", noBody, "wrong length"},
      {"cut short", good.substr(0, 12), "cut short"},
      {"contents cut and sealed again", resealed, "do not add up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game::Replay r;
    std::string error;
    EXPECT_FALSE(r.decode(c.bytes, "bad.rpl", error));
    EXPECT_NE(error.find("bad.rpl: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
}

// The command line: runs recorded by the automatic rider and re-simulated.
class ReplayRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/redline-replay-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  int run(const std::string& args, std::string& out, std::string& err) {
    const std::string cmd = std::string(REDLINE_BINARY) + " " + args + " --data-dir " + dir_ + "/data >" + dir_ +
                            "/out.txt 2>" + dir_ + "/err.txt";
    const int status = std::system(cmd.c_str());
    out = slurp(dir_ + "/out.txt");
    err = slurp(dir_ + "/err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The automatic rider rides level 3 of the water scene, recorded to `file`.
  void ride(const std::string& file) {
    std::string out, err;
    ASSERT_EQ(run("--headless --autopilot --scene \"s1(Water)\" --level 3 --seconds 200 --record " + file, out, err), 0)
        << err;
    ASSERT_NE(out.find("result=finished"), std::string::npos) << out;
  }
  std::string dir_;  // scratch directory of this test
};

TEST_F(ReplayRunTest, ARecordedRunReSimulatesToTheSameFinishAndOneFlippedInputDoesNot) {
  const std::string file = dir_ + "/run.rpl";
  ride(file);
  game::Replay recorded;
  std::string error;
  ASSERT_TRUE(recorded.read(file, error)) << error;
  EXPECT_EQ(recorded.result, "finished");
  EXPECT_GT(recorded.seconds, 5.0f);
  EXPECT_EQ(recorded.frames, recorded.tape.size());
  // The automatic rider rides on the analogue axes, set inside the physics steps.
  EXPECT_GT(recorded.tape.steps().size(), 100u);
  // 10 poses a second of game time, from the first frame on.
  ASSERT_GT(recorded.poses.size(), 100u);
  EXPECT_LT(recorded.poses.front().t, 0.02f);
  for (size_t i = 1; i < recorded.poses.size(); ++i) {
    const float gap = recorded.poses[i].t - recorded.poses[i - 1].t;
    ASSERT_TRUE(gap > 0.1f - 0.02f && gap < 0.1f + 0.02f) << "pose " << i << " comes " << gap << " s after the one before";
  }

  std::string out, err;
  EXPECT_EQ(run("--headless --replay " + file, out, err), 0) << out << err;
  EXPECT_NE(out.find(": match;"), std::string::npos) << out;
  // The file's finish time, as the rider measured it: the time printed is the re-simulation's.
  char seconds3[32];
  std::snprintf(seconds3, sizeof seconds3, "finished in %.3f s", recorded.seconds);
  EXPECT_NE(out.find(seconds3), std::string::npos) << out;

  // One frame's throttle, mid-ride, from open to shut: a different run.
  game::Replay flipped = recorded;
  size_t k = flipped.tape.size() / 2;
  while (k < flipped.tape.size() && flipped.tape.frames()[k].input.vertical <= 0.5f) ++k;
  ASSERT_LT(k, flipped.tape.size()) << "no open throttle in the second half";
  flipped.tape.frame(k).input.vertical = -1;
  ASSERT_TRUE(flipped.write(dir_ + "/flipped.rpl", error)) << error;
  EXPECT_EQ(run("--headless --replay " + dir_ + "/flipped.rpl", out, err), 1) << out << err;
  EXPECT_NE(out.find("MISMATCH"), std::string::npos) << out;
}

TEST_F(ReplayRunTest, BadFilesAreOneLineAndExitTwo) {
  const std::string bad = dir_ + "/bad.rpl";
  std::ofstream(bad) << "RLREPLAY but then nothing that adds up";
  game::Replay other = sampleReplay();
  other.build = "0.0.1 (commit 000000000000)";
  std::string error;
  ASSERT_TRUE(other.write(dir_ + "/other.rpl", error)) << error;
  game::Replay future = sampleReplay();
  std::string bytes = future.encode();
  bytes[8] = 9;
  std::ofstream(dir_ + "/future.rpl", std::ios::binary) << bytes;
  const struct {
    std::string file;
    const char* says;
  } cases[] = {
      {bad, "damaged replay"},
      {dir_ + "/other.rpl", "only that build re-simulates it"},
      {dir_ + "/future.rpl", "newer than this game reads"},
      {dir_ + "/missing.rpl", "cannot read replay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string out, err;
    EXPECT_EQ(run("--headless --replay " + c.file, out, err), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(ReplayRunTest, TheStoreKeepsEachLevelsBestAndLastRunAndNoOtherFile) {
  // Three identical rides: the first stays the best (a tie does not beat it), the last is the third.
  for (int i = 0; i < 3; ++i) ride(dir_ + "/run.rpl");
  engine::Prefs prefs;
  ASSERT_TRUE(prefs.open(dir_ + "/data/prefs.sqlite"));
  // Level 3 is index 2.
  const std::string best = prefs.getString(game::ReplayRecorder::bestFileKey("s1(Water)", 2));
  const std::string last = prefs.getString(game::ReplayRecorder::lastFileKey("s1(Water)", 2));
  const float bestTime = prefs.getFloat(game::ReplayRecorder::bestTimeKey("s1(Water)", 2));
  prefs.close();
  ASSERT_FALSE(best.empty());
  ASSERT_FALSE(last.empty());
  EXPECT_NE(best, last);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir_ + "/data/replays")) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{std::min(best, last), std::max(best, last)}));
  game::Replay r;
  std::string error;
  ASSERT_TRUE(r.read(dir_ + "/data/replays/" + best, error)) << error;
  EXPECT_EQ(r.seconds, bestTime);
  EXPECT_EQ(r.level, 2);
}

TEST_F(ReplayRunTest, ADamagedBestRunIsOneLogLineAndTheLevelRidesOnWithoutAGhost) {
  ride(dir_ + "/run.rpl");
  engine::Prefs prefs;
  ASSERT_TRUE(prefs.open(dir_ + "/data/prefs.sqlite"));
  const std::string best = prefs.getString(game::ReplayRecorder::bestFileKey("s1(Water)", 2));
  prefs.close();
  ASSERT_FALSE(best.empty());
  std::string bytes = slurp(dir_ + "/data/replays/" + best);
  bytes[bytes.size() / 2] ^= 0x40;
  std::ofstream(dir_ + "/data/replays/" + best, std::ios::binary | std::ios::trunc) << bytes;
  fs::remove(dir_ + "/data/redline.log");
  ride(dir_ + "/run2.rpl");
  const std::string log = slurp(dir_ + "/data/redline.log");
  size_t lines = 0;
  for (size_t at = log.find("ghost: "); at != std::string::npos; at = log.find("ghost: ", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("check sum differs"), std::string::npos) << log;
}

// The ghost is a look and nothing else: a bike ridden into it rides through,
// and it fades as the player comes near.
TEST(GhostTest, ABikeRiddenIntoTheGhostPassesThroughAndTheGhostFadesNearIt) {
  game::registerGameComponents();
  engine::Input::instance().reset();
  engine::World world;
  nlohmann::json scene = track_test::levelScene(
      {{"width", 8}, {"pieces", {{{"straight", 140}}, {{"finish", nlohmann::json::object()}}}}});
  scene["objects"].push_back({{"name", "Enduro"}, {"prefab", "bikes/Enduro"}, {"position", {0, 0.7, 0}}});
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::loadJson(world, "ghost", scene, "ghost", &err)) << err;
  game::BikeControl* bike = world.findObjectOfType<game::BikeControl>();
  ASSERT_TRUE(bike);
  bike->activeControl = true;
  for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);  // settled on the road

  game::GhostRider* ghost = world.createObject("Ghost")->addComponent<game::GhostRider>();
  ghost->build(*bike);
  ASSERT_TRUE(ghost->body());
  EXPECT_GT(ghost->body()->getComponentsInChildren<engine::MeshRenderer>(true).size(), 5u) << "the bike's look is copied";
  EXPECT_TRUE(ghost->body()->getComponentsInChildren<engine::Collider>(true).empty());
  EXPECT_TRUE(ghost->body()->getComponentsInChildren<engine::Rigidbody>(true).empty());
  EXPECT_FALSE(ghost->body()->getComponentInChildren<game::RiderFigure>(true));

  // Parked on the road 25 m ahead, where the bike must pass.
  game::ReplayPose parked;
  parked.bikePosition = bike->transform().position() + engine::Vector3{0, 0, 25};
  parked.bikeRotation = bike->transform().rotation();
  parked.riderPosition = parked.bikePosition + engine::Vector3{0, 0.5f, 0};
  parked.riderRotation = parked.bikeRotation;
  for (auto& q : parked.bones) q = engine::Quaternion::identity();
  const float ghostZ = parked.bikePosition.z;
  float fastest = 0, slowestNear = 1e9f, nearestAlpha = 1, farAlpha = 0;
  engine::Input::instance().setAxis("Vertical", 1);
  for (int i = 0; i < 60 * 8 && bike->transform().position().z < ghostZ + 15; ++i) {
    world.frame(1.0f / 60);
    const engine::Vector3 p = bike->transform().position();
    ghost->place(parked, p);
    const float d = (p - parked.bikePosition).magnitude();
    fastest = std::max(fastest, bike->speed);
    if (std::fabs(p.z - ghostZ) < 3) slowestNear = std::min(slowestNear, bike->speed);
    if (d < 1) nearestAlpha = std::min(nearestAlpha, ghost->alpha);
    if (d > 5) farAlpha = std::max(farAlpha, ghost->alpha);
    if (d > 1.2f && d < 2.8f) {
      EXPECT_GT(ghost->alpha, 0.0f);
      EXPECT_LT(ghost->alpha, ghost->opacity);
    }
  }
  engine::Input::instance().reset();
  EXPECT_GT(bike->transform().position().z, ghostZ + 10) << "the bike stopped at the ghost";
  EXPECT_FALSE(bike->crash);
  // Through the ghost the bike kept its speed (it was still speeding up).
  EXPECT_LT(slowestNear, 1e8f) << "no frame near the ghost";
  EXPECT_GT(slowestNear, 20.0f);
  EXPECT_EQ(nearestAlpha, 0.0f) << "gone when nearer than 1 m";
  EXPECT_FALSE(ghost->body()->activeSelf() && ghost->alpha == 0);
  EXPECT_EQ(farAlpha, ghost->opacity);
}

TEST(GhostTest, PosesBetweenSamplesAndSplitsSignedAsAClock) {
  game::Replay r;
  for (int i = 0; i < 3; ++i) {
    game::ReplayPose p;
    p.t = 0.1f * i;
    p.bikePosition = {0, 0, 10.0f * i};
    r.poses.push_back(p);
  }
  EXPECT_NEAR(game::GhostRider::poseAt(r, 0.15f).bikePosition.z, 15.0f, 1e-3f);
  EXPECT_NEAR(game::GhostRider::poseAt(r, 0.05f).bikePosition.z, 5.0f, 1e-3f);
  EXPECT_EQ(game::GhostRider::poseAt(r, -1).bikePosition.z, 0.0f);
  EXPECT_EQ(game::GhostRider::poseAt(r, 9).bikePosition.z, 20.0f);
  EXPECT_EQ(game::GhostRider::splitText(-0.84f), "\xE2\x88\x92" "0.84");
  EXPECT_EQ(game::GhostRider::splitText(1.2f), "+1.20");
}

}  // namespace
