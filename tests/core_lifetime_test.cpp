// Object and component lifetimes under churn: the world's hook lists while
// hooks switch others on and off, and destroy queues across scene changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/World.h"

using namespace engine;

namespace {

class Counter : public Component {
 public:
  int frames = 0;    // onFrame calls
  int lates = 0;     // onLateFrame calls
  int steps = 0;     // onPhysicsStep calls
  int starts = 0;    // onStarted calls
  void onFrame() override { frames++; }
  void onLateFrame() override { lates++; }
  void onPhysicsStep() override { steps++; }
  void onStarted() override { starts++; }
};

// Switches components and objects on and off, and destroys some, from inside its frame hook.
class Chaos : public Component {
 public:
  std::vector<Counter*>* victims = nullptr;  // what it plays with
  uint32_t seed = 12345;                      // linear congruential state
  bool on = true;                             // plays this frame
  uint32_t next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;  // the high bits; the low ones repeat quickly
  }
  void onFrame() override {
    if (!on) return;
    for (int k = 0; k < 150; ++k) {
      Counter* c = (*victims)[next() % victims->size()];
      if (!c || c->isDestroyed()) continue;
      switch (next() % 8) {
        case 0: case 1: case 2: c->setEnabled(!c->enabled()); break;
        case 3: case 4: c->gameObject()->setActive(!c->gameObject()->activeSelf()); break;
        case 5: c->gameObject()->parent()->setActive(!c->gameObject()->parent()->activeSelf()); break;
        case 6: if (next() % 4 == 0) world().destroy(c); break;
        case 7: if (next() % 8 == 0) world().destroy(c->gameObject()); break;
      }
    }
  }
};

TEST(LifetimeTest, HookListsStayExactWhileHooksSwitchOthersOnAndOff) {
  World world;
  std::vector<Counter*> counters;
  for (int g = 0; g < 20; ++g) {
    GameObject* group = world.createObject("G" + std::to_string(g));
    for (int i = 0; i < 10; ++i) counters.push_back(world.createObject("C", group)->addComponent<Counter>());
  }
  auto* chaos = world.createObject("Chaos")->addComponent<Chaos>();
  chaos->victims = &counters;
  std::vector<Handle<Counter>> handles(counters.begin(), counters.end());

  for (int round = 0; round < 40; ++round) {
    chaos->on = true;
    world.frame(0.02f);
    for (size_t i = 0; i < handles.size(); ++i)
      if (!handles[i]) counters[i] = nullptr;  // destroyed at the end of that frame
    // A quiet frame: exactly the running components get each hook once.
    chaos->on = false;
    std::vector<int> f0, l0, s0, st0;
    for (Counter* c : counters) {
      f0.push_back(c ? c->frames : 0);
      l0.push_back(c ? c->lates : 0);
      s0.push_back(c ? c->steps : 0);
      st0.push_back(c ? c->starts : 0);
    }
    world.frame(0.02f);
    for (size_t i = 0; i < counters.size(); ++i) {
      Counter* c = counters[i];
      if (!c) continue;
      SCOPED_TRACE(::testing::Message() << "round " << round << " counter " << i);
      int want = c->isActiveAndEnabled() ? 1 : 0;
      EXPECT_EQ(c->frames - f0[i], want);
      EXPECT_EQ(c->lates - l0[i], want);
      EXPECT_EQ(c->steps - s0[i], want);
      EXPECT_LE(c->starts, 1);
      if (want) {
        EXPECT_EQ(c->starts, 1);
      }
    }
  }
  int alive = 0;
  for (Counter* c : counters) alive += c != nullptr;
  EXPECT_GT(alive, 0);
  EXPECT_LT(alive, static_cast<int>(counters.size()));  // the churn did destroy some
}

TEST(LifetimeTest, AComponentDestroyedTwiceInOneFrameEndsOnce) {
  World world;
  GameObject* o = world.createObject("O");
  auto* a = o->addComponent<Counter>();
  auto* b = o->addComponent<Counter>();
  Handle<Counter> ha(a), hb(b);
  world.destroy(a);
  world.destroy(a);
  world.frame(0.02f);
  EXPECT_FALSE(ha);
  ASSERT_TRUE(hb);
  EXPECT_EQ(o->components().size(), 1u);
  world.frame(0.02f);
  EXPECT_EQ(b->frames, 2);
}

TEST(LifetimeTest, DestroysQueuedBeforeASceneChangeAreDropped) {
  World world;
  GameObject* doomed = world.createObject("Doomed");
  GameObject* holder = world.createObject("Holder");
  Component* part = holder->addComponent<Counter>();
  // Queued outside a frame; the scene change frees both before the queue runs.
  world.destroy(doomed);
  world.destroy(part);
  world.replaceScene("next", [&] { world.createObject("Fresh"); });
  EXPECT_EQ(world.objectCount(), 1u);
  world.frame(0.02f);
  world.frame(0.02f);
  ASSERT_NE(world.findByPath("Fresh"), nullptr);
  EXPECT_EQ(world.objectCount(), 1u);
}

}  // namespace
