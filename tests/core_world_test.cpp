// The object model: hook order, activation, sequences, scheduled calls, destroy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Record shared by the recorders and activators, in call order. Tests compare the whole vector, so
// an extra, missing or reordered call fails. It is a global that outlives each test, so SetUp
// empties it, and the frame order test also clears it between frames to look at one frame at a
// time.
std::vector<std::string> g_calls;

class Recorder : public Component {
 public:
  Recorder() = default;
  explicit Recorder(std::string l) : label(std::move(l)) {}
  std::string label;  // name written into the call record
  void onCreated() override { g_calls.push_back(label + ".created"); }
  void onEnabled() override { g_calls.push_back(label + ".enabled"); }
  void onDisabled() override { g_calls.push_back(label + ".disabled"); }
  void onStarted() override { g_calls.push_back(label + ".started"); }
  void onFrame() override { g_calls.push_back(label + ".frame"); }
  void onLateFrame() override { g_calls.push_back(label + ".late"); }
  void onPhysicsStep() override { g_calls.push_back(label + ".physics"); }
};

// Writes what the step reads, at the start of every step.
class StepFeeder : public Component {
 public:
  void onStepInput() override { g_calls.push_back("feed"); }
};

// Activates another object during its first frame.
class Activator : public Component {
 public:
  GameObject* target = nullptr;  // object to switch on
  void onFrame() override {
    // The activeSelf check makes the switch happen once: in the next frame the target is already
    // on, so no second "activate" is recorded. The null check covers an Activator whose target is
    // not set yet.
    if (target && !target->activeSelf()) {
      g_calls.push_back("activate");
      target->setActive(true);
    }
  }
};

// Activates another object in its onStarted (a level shown by the bike's start-up).
class StartActivator : public Component {
 public:
  GameObject* target = nullptr;  // object to switch on
  // There is no null check here, so target must be set before the first frame runs the start
  // hooks.
  void onStarted() override {
    g_calls.push_back("activate");
    target->setActive(true);
  }
};

// On an active object "created" and "enabled" are in the record before any frame runs. On an
// inactive one nothing is written until it is switched on.
Recorder* addRecorder(GameObject* o, const std::string& label) {
  return o->addComponent<Recorder>(label);
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  // gtest builds a new fixture for each test, so no objects, time or scheduled calls carry over
  // from one test to the next.
  World world;
};

TEST_F(WorldTest, StepInputRunsAtTheStartOfEveryStepBeforeAnyPhysicsHookAtAnyFrameTime) {
  addRecorder(world.createObject("A"), "A");
  // Added after A, yet it feeds A's step: the step's input comes first.
  world.createObject("Feeder")->addComponent<StepFeeder>();
  world.frame(0.01f);  // starts both; half a step: no step yet
  g_calls.clear();
  world.frame(0.05f);  // 0.06 s in all: three steps in one frame
  EXPECT_EQ(g_calls, (std::vector<std::string>{"feed", "A.physics", "feed", "A.physics", "feed", "A.physics",
                                               "A.frame", "A.late"}));
  g_calls.clear();
  world.frame(0.005f);  // no whole step: no feed either
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.frame", "A.late"}));
}

TEST_F(WorldTest, HooksRunInFrameOrderAcrossObjectsIncludingOneActivatedLater) {
  GameObject* a = world.createObject("A");
  GameObject* late = world.createObject("Late");
  // Late is created before B but activated after it. The frames below list it last, so hook order
  // follows activation and not creation.
  late->setActive(false);
  // Components added to an inactive object get no hook until it activates.
  addRecorder(late, "L");
  addRecorder(a, "A");
  // Added after A's Recorder on the same object, which is why "activate" comes right after
  // "A.frame" in the expected order.
  a->addComponent<Activator>()->target = late;
  GameObject* b = world.createObject("B");
  addRecorder(b, "B");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.created", "A.enabled", "B.created", "B.enabled"}));

  g_calls.clear();
  world.frame(0.02f);  // exactly one physics step
  // L's created and enabled hooks run inside A's frame hook, before B.frame. L joins the late pass
  // of this same frame but gets no start, physics or frame call yet, so its late hook runs before
  // its start.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.started", "B.started", "A.physics", "B.physics", "A.frame",
                                               "activate", "L.created", "L.enabled", "B.frame", "A.late",
                                               "B.late", "L.late"}));
  g_calls.clear();
  world.frame(0.02f);
  // The late-activated one starts before the next frame's physics step.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"L.started", "A.physics", "B.physics", "L.physics", "A.frame",
                                               "B.frame", "L.frame", "A.late", "B.late", "L.late"}));

  g_calls.clear();
  // Switching A off outside a frame records "A.disabled" at once, ahead of the frame's own calls.
  // The frame then skips A in every pass.
  a->setActive(false);
  world.frame(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A.disabled", "B.physics", "L.physics", "B.frame", "L.frame",
                                               "B.late", "L.late"}));
}

// In contrast to an activation during the frame pass, one made during the start pass is picked up
// by that same pass. L therefore goes through start, physics, frame and late in a single frame.
TEST_F(WorldTest, AnObjectSwitchedOnByAStartStartsBeforeItsFirstPhysicsStepAndFrame) {
  GameObject* level = world.createObject("Level");
  level->setActive(false);
  addRecorder(level, "L");
  world.createObject("Bike")->addComponent<StartActivator>()->target = level;
  world.frame(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"activate", "L.created", "L.enabled", "L.started", "L.physics", "L.frame",
                                               "L.late"}));
}

TEST_F(WorldTest, ChildActivationFollowsParentsAndOnCreatedRunsOnce) {
  GameObject* parent = world.createObject("P");
  // The child's own flag stays on while its parent is off, so activeSelf and activeInHierarchy
  // differ below. Hooks follow the second one, so the recorder added here stays silent.
  GameObject* child = world.createObject("C", parent);
  parent->setActive(false);
  addRecorder(child, "C");
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  parent->setActive(true);
  // Off and on again adds a disabled and an enabled entry but no second created, which belongs to
  // the first activation alone.
  parent->setActive(false);
  parent->setActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"C.created", "C.enabled", "C.disabled", "C.enabled"}));
}

TEST_F(WorldTest, PhysicsStepsFollowScaledTimeWithAFrameCap) {
  // 0.1 s of frame time makes 5 steps, so a step is 0.02 s.
  world.frame(0.1f);
  EXPECT_EQ(world.time().physicsStepCount, 5u);
  // 0.1 + 0.3333 s is 0.4333 s in all, which holds 21 whole steps of 0.02 s and leaves about 0.013
  // s over.
  world.frame(2.0f);  // capped at 1/3 s: 16 more steps, remainder carried
  EXPECT_EQ(world.time().physicsStepCount, 21u);
  world.time().timeScale = 0;
  world.frame(0.5f);
  EXPECT_EQ(world.time().physicsStepCount, 21u);
  EXPECT_NEAR(world.time().time, 0.1 + 1.0 / 3.0, 1e-6);
  // Real time ignores both the cap and the time scale: 0.1 + 2.0 + 0.5 = 2.6 s, while game time
  // above stopped at 0.4333 s.
  EXPECT_NEAR(world.time().unscaledTime, 2.6, 1e-6);
}

class Waiter : public Component {
 public:
  bool done = false;        // the sequence reached its end
  double realAtEnd = 0;     // s, real time when it ended
  int afterWait = 0;        // count of statements run after the first wait
  Sequence OneSecond() {
    co_await wait(1.0f);
    afterWait++;
    done = true;
    // Read from the unscaled clock, because the test measures how long a scaled wait takes in real
    // time.
    realAtEnd = time().unscaledTime;
  }
  // The inner sequence adds 1 and the outer adds 10 after it has ended, so 11 means both ran once.
  // A total of 10 would mean the outer did not wait for the inner.
  Sequence Nested() {
    co_await next_frame();
    co_await OneSecond();
    afterWait += 10;
  }
};

TEST_F(WorldTest, ScaledWaitStandsStillAtTimeScaleZeroAndStretchesAtPointOne) {
  auto* w = world.createObject("W")->addComponent<Waiter>();
  w->startSequence(w->OneSecond());
  world.time().timeScale = 0;
  // 600 frames of 1/60 s are 10 s of real time, ten times the wait, yet no game time passes at
  // scale 0.
  for (int i = 0; i < 600; ++i) world.frame(1.0f / 60);
  EXPECT_FALSE(w->done);
  world.time().timeScale = 0.1f;
  // Real time already stands at 10 s here, so the loop and the check measure from this point. The
  // 20 s limit ends the loop if the wait never finishes.
  double start = world.time().unscaledTime;
  while (!w->done && world.time().unscaledTime - start < 20) world.frame(1.0f / 60);
  ASSERT_TRUE(w->done);
  // At scale 0.1 one second of game time takes 10 s of real time. The tolerance is two frames, as
  // the sequence can resume only on a frame.
  EXPECT_NEAR(w->realAtEnd - start, 10.0, 1.0 / 30);
}

TEST_F(WorldTest, NestedSequenceRunsToItsEndThenTheOuterGoesOn) {
  auto* w = world.createObject("W")->addComponent<Waiter>();
  w->startSequence(w->Nested());
  // 70 frames are 1.17 s, enough for the one-frame wait and the one-second wait with a few frames
  // to spare.
  for (int i = 0; i < 70; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(w->afterWait, 11);
}

TEST_F(WorldTest, DeactivationEndsSequencesAndScheduledCalls) {
  GameObject* o = world.createObject("W");
  auto* w = o->addComponent<Waiter>();
  int calls = 0;
  w->startSequence(w->OneSecond());
  // The call is filed under a name so that isInvoking can ask for it. The lambda holds calls by
  // reference, which works because the frames that could run it are all inside this test.
  w->invoke("Ping", 0.5f, [&] { calls++; });
  EXPECT_TRUE(w->isInvoking("Ping"));
  // 0.1 s is less than the 0.5 s delay and the 1 s wait, so both are still pending when the object
  // is switched off.
  world.frame(0.1f);
  o->setActive(false);
  EXPECT_FALSE(w->isInvoking("Ping"));
  o->setActive(true);
  // Two seconds pass, beyond both delays. Anything that had merely been paused by the deactivation
  // would show up in the checks below.
  for (int i = 0; i < 120; ++i) world.frame(1.0f / 60);
  EXPECT_FALSE(w->done);
  EXPECT_EQ(w->afterWait, 0);
  EXPECT_EQ(calls, 0);
  // A fresh schedule after reactivation runs, once.
  w->invoke("Ping", 0.1f, [&] { calls++; });
  // 0.5 s is five times the delay, so a call that repeated would be counted more than once.
  for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(calls, 1);
}

class Operator : public Component {
 public:
  int resets = 0;  // times Reset ran
  void Reset() { resets++; }
  // Registers Reset under a name, which is what lets invoke reach it without being given a
  // function.
  void reflect(Reflector& r) override { r.operation("Reset", [this] { Reset(); }); }
};

TEST_F(WorldTest, ScheduledOperationByNameRunsAfterItsDelayInGameTime) {
  auto* op = world.createObject("O")->addComponent<Operator>();
  op->invoke("Reset", 1.0f);
  // Set after the call was scheduled, so the delay has to count game time as it passes and cannot
  // be a real end time fixed in advance.
  world.time().timeScale = 0.5f;
  for (int i = 0; i < 110; ++i) world.frame(1.0f / 60);  // 0.92 s of game time
  EXPECT_EQ(op->resets, 0);
  // 130 frames in all make 1.08 s of game time at half speed, just past the 1 s delay.
  for (int i = 0; i < 20; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(op->resets, 1);
  LogCapture log;
  // No operation has this name. The capture spans both the invoke and the frame after it, so
  // together they must produce exactly one error line.
  op->invoke("Missing", 0);
  world.frame(1.0f / 60);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].error);
}

TEST_F(WorldTest, DestroyEmptiesHandlesAtTheEndOfTheFrame) {
  GameObject* o = world.createObject("Doomed");
  GameObject* child = world.createObject("Child", o);
  // The component sits on the child while the parent is what gets destroyed, so this handle shows
  // that the destroy reaches down the hierarchy.
  Handle<Component> rec(addRecorder(child, "C"));
  Handle<GameObject> h(o);

  class Killer : public Component {
   public:
    GameObject* victim = nullptr;     // destroyed in onFrame
    bool sawAliveAfterDestroy = false;  // the handle still read live in the same frame
    Handle<GameObject>* watch = nullptr;  // handle checked right after destroy
    void onFrame() override {
      if (!victim) return;
      world().destroy(victim);
      // Read straight after destroy, in the same hook, to show that the object lives on until the
      // frame ends.
      sawAliveAfterDestroy = static_cast<bool>(*watch);
      // Cleared so that a later frame does not call destroy on a pointer whose object is gone.
      victim = nullptr;
    }
  };
  auto* k = world.createObject("K")->addComponent<Killer>();
  k->victim = o;
  k->watch = &h;
  // Drops the entries from setup, so a "C.disabled" found below comes from the destroy.
  g_calls.clear();
  world.frame(1.0f / 60);
  EXPECT_TRUE(k->sawAliveAfterDestroy);
  EXPECT_FALSE(h);
  EXPECT_FALSE(rec);
  EXPECT_EQ(world.findByPath("Doomed"), nullptr);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "C.disabled"), g_calls.end());
}

TEST_F(WorldTest, DestroyAfterADelayCountsScaledTime) {
  Handle<GameObject> h(world.createObject("Later"));
  world.destroy(h.get(), 1.0f);
  world.time().timeScale = 0.5f;
  for (int i = 0; i < 100; ++i) world.frame(1.0f / 60);  // 0.83 s of game time
  EXPECT_TRUE(h);
  // The total is 130 frames, or 1.08 s of game time at half speed, so the 1 s delay has passed.
  for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);
  EXPECT_FALSE(h);
}

struct Tuning {
  float grip = 1;  // factor
  int gears = 5;   // count
  // Tuning is not a component. Its own reflect lets Linked pass it to field like a plain value,
  // and the copy goes through its members.
  void reflect(Reflector& r) {
    r.field("grip", grip);
    r.field("gears", gears);
  }
};

// Holds one field of each kind the copy has to handle: a nested record, a list, a handle to an
// object and a handle to a component.
class Linked : public Component {
 public:
  Tuning tuning;                 // nested record
  std::vector<float> ratios;     // list of factors
  Handle<GameObject> partner;    // another object
  Handle<Linked> self;           // a component reference
  void reflect(Reflector& r) override {
    r.field("tuning", tuning);
    r.field("ratios", ratios);
    r.field("partner", partner);
    r.field("self", self);
  }
};

TEST_F(WorldTest, InstantiateCopiesFieldsAndRemapsReferencesInsideTheCopy) {
  GameObject* outside = world.createObject("Outside");
  GameObject* tpl = world.createObject("Template");
  tpl->transform().setPosition({1, 2, 3});
  GameObject* part = world.createObject("Part", tpl);
  auto* l = tpl->addComponent<Linked>();
  l->tuning.grip = 2.5f;
  l->ratios = {3, 2, 1};
  l->partner = outside;
  l->self = l;
  auto* lp = part->addComponent<Linked>();
  // The part points up at the root of its own template, so the copied part must point at the
  // copied root and not at the template.
  lp->partner = tpl;

  GameObject* copy = world.instantiate(*tpl);
  auto* c = copy->getComponent<Linked>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->tuning.grip, 2.5f);
  EXPECT_EQ(c->ratios, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(c->partner.get(), outside);  // outside the template: shared
  EXPECT_EQ(c->self.get(), c);           // inside: the copy's own
  GameObject* copyPart = copy->find("Part");
  ASSERT_NE(copyPart, nullptr);
  EXPECT_EQ(copyPart->getComponent<Linked>()->partner.get(), copy);
  EXPECT_EQ(copy->transform().position(), (Vector3{1, 2, 3}));
}

TEST_F(WorldTest, ReparentingKeepsTheWorldPose) {
  GameObject* p = world.createObject("P");
  p->transform().setPosition({10, 0, 0});
  p->transform().setEulerAngles({0, 90, 0});
  GameObject* o = world.createObject("O");
  o->transform().setPosition({1, 2, 3});
  // With true the world pose is kept, so the local one must change. Under a parent at x = 10
  // turned 90 degrees about y, the local position becomes about (-3, 2, -9), and the way back
  // through the rotation needs the small tolerance.
  o->setParent(p, true);
  Vector3 w = o->transform().position();
  EXPECT_NEAR(w.x, 1, 1e-4);
  EXPECT_NEAR(w.y, 2, 1e-4);
  EXPECT_NEAR(w.z, 3, 1e-4);
  EXPECT_EQ(world.findByPath("P/O"), o);
  EXPECT_EQ(o->root(), p);
}

// --- the index of names and component classes -------------------------------------

class IndexedBase : public Component {};
// Derives from IndexedBase, so the searches are checked for a base class and its subclass as well
// as for an unrelated class.
class IndexedDerived : public IndexedBase {};
class IndexedOther : public Component {};

// What the searches find, walked from the roots depth first as a reference.
struct Reference {
  // Puts a parent before its children. An inactive object ends the branch, as nothing below it can
  // be active in the hierarchy; with skipLeaving a pending object ends it too.
  static void walk(GameObject* o, bool skipLeaving, std::vector<GameObject*>& out) {
    if (!o->activeInHierarchy() || (skipLeaving && o->isPendingDestroy())) return;
    out.push_back(o);
    for (GameObject* c : o->children()) walk(c, skipLeaving, out);
  }
  static std::vector<GameObject*> order(World& w, bool skipLeaving) {
    std::vector<GameObject*> out;
    for (GameObject* r : w.roots()) walk(r, skipLeaving, out);
    return out;
  }
  // When several objects share a name, the first in walk order wins, and world.find has to agree
  // with that.
  static GameObject* find(World& w, const std::string& name) {
    for (GameObject* o : order(w, true))
      if (o->name() == name) return o;
    return nullptr;
  }
  // Keeps pending objects in the walk, because a search by type still sees their components until
  // the frame ends.
  template <class T>
  static std::vector<T*> all(World& w) {
    std::vector<T*> out;
    for (GameObject* o : order(w, false))
      for (T* t : o->getComponents<T>()) out.push_back(t);
    return out;
  }
};

TEST(WorldIndexTest, SearchesMatchAWalkOfTheHierarchyThroughEveryKindOfChange) {
  // A long seeded run of creates, renames, activations, reparenting, copies,
  // destroys (some still pending when searched) and scene replacements, each
  // followed by every search compared with a walk of the hierarchy.
  World world;
  // Just four names for many objects, so duplicates are common and find must pick the right one
  // among them.
  const std::vector<std::string> names = {"A", "B", "C", "D"};
  // A fixed seed repeats the same run each time, so a failing step number can be reproduced.
  // Adding or removing a rnd call changes everything that follows it.
  uint32_t seed = 7;
  auto rnd = [&](uint32_t n) {
    // Unsigned overflow wraps by definition here. The lowest 8 bits are dropped because in a
    // generator of this kind they repeat after short periods. n must not be zero.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Lists inactive objects too, so they can be picked and switched on again. It goes on below a
  // pending object and tests each child for itself.
  auto live = [&] {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack;
    for (GameObject* r : world.roots()) stack.push_back(r);
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (!o->isPendingDestroy()) out.push_back(o);
      for (GameObject* c : o->children()) stack.push_back(c);
    }
    return out;
  };
  auto anyObject = [&]() -> GameObject* {
    auto all = live();
    return all.empty() ? nullptr : all[rnd(static_cast<uint32_t>(all.size()))];
  };
  auto addSome = [&](GameObject* o) {
    switch (rnd(4)) {
      case 0: o->addComponent<IndexedBase>(); break;
      case 1: o->addComponent<IndexedDerived>(); break;
      case 2: o->addComponent<IndexedOther>(); break;
      default: break;
    }
  };
  for (int i = 0; i < 12; ++i) addSome(world.createObject(names[rnd(4)]));

  for (int step = 0; step < 1500; ++step) {
    GameObject* o = anyObject();
    // With no object left the step is forced to create one, so no other case sees a null pointer.
    const uint32_t op = o ? rnd(12) : 0;
    std::string what;
    switch (op) {
      case 0: {
        GameObject* parent = rnd(3) ? o : nullptr;
        addSome(world.createObject(names[rnd(4)], parent));
        what = "create";
        break;
      }
      case 1: addSome(o); what = "add component"; break;
      case 2: o->setName(names[rnd(4)]); what = "rename"; break;
      case 3: o->setActive(!o->activeSelf()); what = "toggle active"; break;
      case 4: {
        GameObject* p = anyObject();
        // An object cannot go under itself or its own descendant, as that would close a loop. Such
        // a pick makes it a root instead.
        if (p == o || p->isChildOf(o)) p = nullptr;
        o->setParent(p, rnd(2) == 0);
        what = "reparent";
        break;
      }
      case 5: {
        // The chosen parent may be the copied object itself or something below it, so copying into
        // the source's own subtree is covered.
        GameObject* parent = rnd(2) ? anyObject() : nullptr;
        world.instantiate(*o, parent);
        what = "copy";
        break;
      }
      case 6: {
        world.destroy(o);
        // The reference walk starts at roots() and would miss the components of a pending root
        // that a search by type still finds. A child stays pending during the searches below.
        if (!o->parent()) world.frame(0);  // a root goes at once (roots() leaves out pending ones)
        what = "destroy";
        break;
      }
      case 7: {
        if (!o->components().empty()) world.destroy(o->components()[rnd(static_cast<uint32_t>(o->components().size()))].get());
        what = "destroy component";
        break;
      }
      case 8: world.frame(0); what = "frame"; break;
      case 9: {
        // Goes ahead one time in eight, so about 15 times in 1500 steps, leaving the hierarchy
        // time to grow between replacements.
        if (rnd(8) != 0) break;
        world.keepAcrossLoads(o);
        world.replaceScene("next", [&] {
          for (int i = 0; i < 6; ++i) addSome(world.createObject(names[rnd(4)]));
        });
        what = "replace scene";
        break;
      }
      default: {
        // Moves inside the hierarchy change no search but must not disturb the index.
        o->transform().setLocalPosition({static_cast<float>(rnd(10)), 0, 0});
        what = "move";
        break;
      }
    }
    SCOPED_TRACE(::testing::Message() << "step " << step << ": " << what);
    for (const std::string& n : names) ASSERT_EQ(world.find(n), Reference::find(world, n)) << "name " << n;
    // Whole vectors are compared, so the order must match the walk as well as the contents, and
    // the single search must return the first entry.
    auto bases = Reference::all<IndexedBase>(world);
    ASSERT_EQ(world.findObjectsOfType<IndexedBase>(), bases);
    ASSERT_EQ(world.findObjectOfType<IndexedBase>(), bases.empty() ? nullptr : bases.front());
    auto derived = Reference::all<IndexedDerived>(world);
    ASSERT_EQ(world.findObjectsOfType<IndexedDerived>(), derived);
    ASSERT_EQ(world.findObjectOfType<IndexedDerived>(), derived.empty() ? nullptr : derived.front());
    ASSERT_EQ(world.findObjectsOfType<IndexedOther>(), Reference::all<IndexedOther>(world));
  }
  EXPECT_EQ(world.find("nobody"), nullptr);
}

TEST(WorldIndexTest, AnObjectLeavingWithItsParentIsNotFoundButItsComponentsAreUntilTheFrameEnds) {
  World world;
  GameObject* parent = world.createObject("Parent");
  GameObject* child = world.createObject("Child", parent);
  auto* c = child->addComponent<IndexedOther>();
  // Has the same name as the leaving child but comes after it in walk order, so find returns it
  // only by skipping the child.
  GameObject* twin = world.createObject("Child");
  world.destroy(parent);
  // A search by name skips everything that is leaving; a search by type sees
  // components until they are destroyed at the end of the frame.
  EXPECT_EQ(world.find("Child"), twin);
  EXPECT_EQ(world.findObjectOfType<IndexedOther>(), c);
  // A frame of zero length still carries out the pending destroys.
  world.frame(0);
  EXPECT_EQ(world.findObjectOfType<IndexedOther>(), nullptr);
  EXPECT_EQ(world.find("Child"), twin);
  EXPECT_EQ(world.find("Parent"), nullptr);
}

}  // namespace
