// Air control and the volumes: the sideways push only in the air and not
// crashed, the keyboard axis before the buttons; riding along inside an
// "FW_Col" volume; the swinging log's impulse, its direction and the crash
// that follows it.
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "game/bike/Bike_Air_Controls.h"
#include "game/bike/Bike_Device_Controller.h"
#include "game/bike/logHitter.h"
#include "tests/rider_fixture.h"

using engine::Quaternion;
using engine::Vector3;
using game::Bike_Air_Controls;
using rider_test::kFrame;
using rider_test::RiderFixture;

namespace {

class RiderAirTest : public RiderFixture {
 protected:
  // The rider's bike up in the air, turned to face +x, with air control and two steering buttons.
  void loadAirborne() {
    loadRider({}, nlohmann::json::array(), false);
    for (const char* name : {"SteerRight", "SteerLeft"}) {
      engine::GameObject* o = world.createObject(name);
      auto* b = o->addComponent<game::Bike_Device_Controller>();
      b->direction = name[5] == 'R' ? 1 : -1;
      (name[5] == 'R' ? bike->fakeHorizontalUp : bike->fakeHorizontalDown).reset(b);
    }
    air = bike->gameObject()->addComponent<Bike_Air_Controls>();
    air->flightForce = 3000;
    air->theBA.reset(rider);
    world.frame(0);  // start-up: finds the bike, its body and buttons
    physics().physicsStep(0.02f);  // the bike's own last pending moves go through
    bike->transform().setPositionAndRotation({0, 40, 0}, Quaternion::euler(0, 90, 0));
    bike->myRigidbody->setUseGravity(false);
    physics().physicsStep(0.02f);
  }
  // Velocity change of the body over one solver step after `before` ran.
  template <class F>
  Vector3 kick(F before) {
    bike->myRigidbody->setVelocity(Vector3::zero());
    bike->myRigidbody->setAngularVelocity(Vector3::zero());
    before();
    physics().physicsStep(0.02f);
    return bike->myRigidbody->velocity();
  }
  engine::GameObject* logVolume(int direction) {
    engine::GameObject* log = world.createObject("Log");
    log->setTag("LG_Col");
    log->transform().setRotation(Quaternion::euler(0, 0, 0));  // swings along +z
    log->addComponent<game::logHitter>()->direction = direction;
    return log;
  }

  Bike_Air_Controls* air = nullptr;
};

TEST_F(RiderAirTest, PushesSidewaysOnlyInTheAirAndNotCrashedWithTheAxisBeforeTheButtons) {
  loadAirborne();
  ASSERT_EQ(air->right.get(), bike->fakeHorizontalUp.get());
  const Vector3 right = bike->transform().right();
  ASSERT_NEAR(right.z, -1, 1e-4);  // facing +x, the bike's right is -z
  const float unit = air->flightForce * 0.02f / bike->myRigidbody->mass;  // m/s per unit of input
  const struct {
    const char* what;
    bool grounded, crash;
    float axis, rightButton, leftButton;
    float push;  // units of input along the bike's right
  } cases[] = {
      {"no input", false, false, 0, 0, 0, 0},
      {"axis at 0.5 with a button held: the axis wins", false, false, 0.5f, 1, 0, 0.5f},
      {"axis full left", false, false, -1, 0, 0, -1},
      {"right button only", false, false, 0, 1, 0, 1},
      {"half a left press", false, false, 0, 0, -0.5f, -0.5f},
      {"both buttons cancel", false, false, 0, 1, -1, 0},
      {"on the ground", true, false, 1, 1, 0, 0},
      {"crashed", false, true, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Input::instance().setAxis("Horizontal", c.axis);
    air->right->input = c.rightButton;
    air->left->input = c.leftButton;
    bike->grounded = c.grounded;
    bike->crash = c.crash;
    const Vector3 dv = kick([&] { air->onPhysicsStep(); });
    EXPECT_NEAR(Vector3::dot(dv, right), c.push * unit, 1e-4);
    EXPECT_NEAR((dv - right * Vector3::dot(dv, right)).magnitude(), 0, 1e-4);  // sideways only
  }
  // A missing button counts as 0.
  engine::Input::instance().setAxis("Horizontal", 0);
  bike->crash = false;
  air->left.reset();
  air->right->input = 1;
  EXPECT_NEAR(Vector3::dot(kick([&] { air->onPhysicsStep(); }), right), unit, 1e-4);
}

TEST_F(RiderAirTest, ALogFlingsTheBikeAlongItsSwingAndUpThenTheRiderFalls) {
  loadAirborne();
  const float scale = 0.02f * Bike_Air_Controls::kLogImpulse / bike->myRigidbody->mass;  // m/s per unit of direction
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    engine::GameObject* log = logVolume(direction);
    engine::TriggerInfo hit;
    hit.otherObject = log;
    hit.otherTag = "LG_Col";
    const Vector3 dv = kick([&] { air->onEnteredTrigger(hit); });
    const Vector3 expected = (log->transform().forward() + bike->transform().up()) * (scale * direction);
    EXPECT_LT(Vector3::distance(dv, expected), 1e-2f * scale);
    world.destroy(log);
  }
  // Each hit throws the rider off 0.2 s later.
  EXPECT_FALSE(bike->crash);
  run(0.15);
  EXPECT_FALSE(bike->crash);
  run(0.1);
  EXPECT_TRUE(bike->crash);
  EXPECT_EQ(rider->crashes, 1);
}

TEST_F(RiderAirTest, OtherVolumesDoNothingAndALogWithoutItsHitterStillThrowsTheRider) {
  loadAirborne();
  engine::GameObject* plain = world.createObject("Checkpoint");
  plain->setTag("Checkpoint");
  engine::TriggerInfo hit;
  hit.otherObject = plain;
  EXPECT_NEAR(kick([&] { air->onEnteredTrigger(hit); }).magnitude(), 0, 1e-5);
  EXPECT_EQ(bike->gameObject()->parent(), nullptr);

  engine::GameObject* bare = world.createObject("BareLog");
  bare->setTag("LG_Col");
  hit.otherObject = bare;
  engine::LogCapture lines;
  EXPECT_NEAR(kick([&] { air->onEnteredTrigger(hit); }).magnitude(), 0, 1e-5);
  EXPECT_TRUE(lines.contains("Bike_Air_Controls: the log volume BareLog has no logHitter; no push"));
  run(0.3);
  EXPECT_TRUE(bike->crash);
}

TEST_F(RiderAirTest, TheBikeRidesAlongInsideAnFWColVolumeAndIsLetGoWhenItLeaves) {
  loadRider();
  bike->gameObject()->addComponent<Bike_Air_Controls>();
  engine::GameObject* ferry = world.createObject("Ferry");
  engine::GameObject* deck = world.createObject("Deck", ferry);
  deck->setTag("FW_Col");
  auto* volume = deck->addComponent<engine::BoxCollider>();
  volume->size = {6, 4, 6};
  volume->setTrigger(true);
  deck->transform().setPosition(bike->transform().position());
  run(0.1);
  ASSERT_EQ(bike->gameObject()->parent(), deck);

  // The volume moves: the bike goes with it.
  const Vector3 before = bike->transform().position();
  ferry->transform().translate({0.5f, 0, 0});
  EXPECT_NEAR(bike->transform().position().x - before.x, 0.5f, 1e-5);
  run(0.05);
  EXPECT_NEAR(bike->transform().position().x, before.x + 0.5f, 0.05f);

  // The bike rides off the deck: out of the volume it is a scene root again, and stays where it is.
  bike->transform().translate({0, 0, 20});
  const Vector3 off = bike->transform().position();
  run(0.05);
  EXPECT_NEAR(Vector3::distance(bike->transform().position(), off), 0, 0.1f);
  EXPECT_EQ(bike->gameObject()->parent(), nullptr);
}

TEST(LogHitter, DirectionFollowsTheSwingState) {
  engine::World world;
  engine::GameObject* log = world.createObject("Log");
  auto made = std::make_unique<engine::Animator>();
  made->states = {{"Logs_L", 1, 1, true, {}}, {"Logs_R", 1, 1, true, {}}};
  engine::Animator* anim = made.get();
  engine::Component::initType<engine::Animator>(*made);
  log->addComponent(std::move(made));
  auto* hitter = log->addComponent<game::logHitter>();
  world.frame(kFrame);
  EXPECT_EQ(hitter->direction, 1);
  anim->play("Logs_R");
  world.frame(kFrame);
  EXPECT_EQ(hitter->direction, -1);
  anim->play("Logs_L");
  world.frame(kFrame);
  EXPECT_EQ(hitter->direction, 1);
}

}  // namespace
