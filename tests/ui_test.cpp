// UI widgets, headless: layout against the 1280x720 reference, pointer
// routing to the top-most widget, button events and bindings, sliders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiEntrance.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiPointerRouter.h"

using namespace engine;

namespace {

// Counts the operations the buttons call by name.
class Counter : public Component {
 public:
  int presses = 0;  // times "Press" ran
  void reflect(Reflector& r) override { r.operation("Press", [this] { presses++; }); }
};

// A hold button as the bike's touch controls use it.
class Hold : public Component, public PointerHandler {
 public:
  bool pressing = false;  // pointer is down on it
  void onPointerDown(const PointerEvent&) override { pressing = true; }
  void onPointerUp(const PointerEvent&) override { pressing = false; }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerUiComponents();
    ComponentRegistry::instance().add<Counter>("Counter");
    Canvas::setScreenSize(1280, 720);
  }
  void TearDown() override { Canvas::setScreenSize(1280, 720); }

  GameObject* widget(const char* name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                     Vector2 size) {
    GameObject* o = world.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
  }
  void pointer(Vector2 p, bool held) {
    UiPointerRouter::Pointer ptr{p, held && !wasHeld, held, !held && wasHeld};
    wasHeld = held;
    UiPointerRouter::route(world, ptr);
  }
  void tap(Vector2 p) {
    pointer(p, true);
    pointer(p, false);
  }

  World world;
  bool wasHeld = false;
};

TEST_F(UiTest, AnchorsPivotsRotationAndScalePlaceWidgets) {
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  // Bottom-right corner, 200 x 100, pivot at its own bottom-right, 20 px in from both edges.
  GameObject* corner = widget("Corner", canvas, {1, 1}, {1, 1}, {-20, -20}, {200, 100});
  corner->getComponent<RectTransform>()->pivot = {1, 1};
  UiRect r;
  ASSERT_TRUE(rectOf(*corner, r));
  EXPECT_NEAR(r.corner(0).x, 1060, 1e-3);
  EXPECT_NEAR(r.corner(0).y, 600, 1e-3);
  EXPECT_NEAR(r.corner(2).x, 1260, 1e-3);
  EXPECT_NEAR(r.corner(2).y, 700, 1e-3);
  // A stretched child fills its parent less a margin.
  GameObject* fill = widget("Fill", corner, {0, 0}, {1, 1}, {0, 0}, {-10, -10});
  ASSERT_TRUE(rectOf(*fill, r));
  EXPECT_NEAR(r.corner(0).x, 1065, 1e-3);
  EXPECT_NEAR(r.corner(2).y, 695, 1e-3);
  // A needle turned 90 degrees about its pivot points up instead of right (counter-clockwise on screen).
  GameObject* needle = widget("Needle", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 10});
  needle->getComponent<RectTransform>()->pivot = {0, 0.5f};
  needle->transform().setLocalRotation(Quaternion::euler(0, 0, 90));
  ASSERT_TRUE(rectOf(*needle, r));
  Vector2 tip = r.toCanvas.apply({r.x + r.width, r.y + r.height / 2});
  EXPECT_NEAR(tip.x, 640, 1e-2);
  EXPECT_NEAR(tip.y, 260, 1e-2);
  // A bar scaled to 0.25 along x keeps its left edge (pivot left) and shrinks to the right.
  GameObject* bar = widget("Bar", canvas, {0, 0}, {0, 0}, {100, 100}, {400, 20});
  bar->getComponent<RectTransform>()->pivot = {0, 0};
  bar->transform().setLocalScale({0.25f, 1, 1});
  ASSERT_TRUE(rectOf(*bar, r));
  EXPECT_NEAR(r.corner(0).x, 100, 1e-3);
  EXPECT_NEAR(r.corner(1).x, 200, 1e-3);
  EXPECT_TRUE(r.contains({150, 110}));
  EXPECT_FALSE(r.contains({300, 110}));
}

TEST_F(UiTest, CanvasScalesFromTheReferenceToTheScreen) {
  Canvas c;
  struct Case {
    int w, h;
    float scale;
    Vector2 size;
  };
  const Case cases[] = {
      {1280, 720, 1, {1280, 720}},
      {2560, 1440, 2, {1280, 720}},
      {640, 360, 0.5f, {1280, 720}},
      {1280, 1440, std::sqrt(2.0f), {1280 / std::sqrt(2.0f), 1440 / std::sqrt(2.0f)}},  // blend of 1 and 2
  };
  for (const auto& k : cases) {
    Canvas::setScreenSize(k.w, k.h);
    EXPECT_NEAR(c.scaleFactor(), k.scale, 1e-4) << k.w << "x" << k.h;
    EXPECT_NEAR(c.size().x, k.size.x, 1e-2);
    EXPECT_NEAR(c.size().y, k.size.y, 1e-2);
  }
}

TEST_F(UiTest, PointerReachesTheTopMostWidgetAndClicksOnlyOverIt) {
  GameObject* low = world.createObject("Low");
  low->addComponent<Canvas>()->sortOrder = 0;
  GameObject* high = world.createObject("High");
  high->addComponent<Canvas>()->sortOrder = 5;
  auto* counter = world.createObject("Target")->addComponent<Counter>();

  // Two buttons overlap at the centre; the one on the higher canvas wins there.
  GameObject* under = widget("Under", low, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
  under->addComponent<Image>();
  auto* underBtn = under->addComponent<Button>();
  GameObject* over = widget("Over", high, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  over->addComponent<Image>();
  auto* overBtn = over->addComponent<Button>();
  UiBinding bind;
  bind.target.reset(counter->gameObject());
  bind.operation = "Press";
  overBtn->onClickCalls.push_back(bind);
  // A label inside the over button does not catch the pointer itself; its button does.
  GameObject* label = widget("Label", over, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  label->addComponent<Text>()->text = "GO";

  tap({640, 360});
  EXPECT_EQ(counter->presses, 1);
  EXPECT_EQ(overBtn->clickCount(), 1u);
  EXPECT_EQ(underBtn->clickCount(), 0u);

  tap({500, 360});  // only the lower button is there
  EXPECT_EQ(underBtn->clickCount(), 1u);

  // Down on the button, up elsewhere: down and up arrive, no click.
  int downs = 0, ups = 0;
  overBtn->downListeners.push_back([&] { downs++; });
  overBtn->upListeners.push_back([&] { ups++; });
  pointer({640, 360}, true);
  EXPECT_TRUE(overBtn->pressed());
  pointer({100, 100}, true);
  pointer({100, 100}, false);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(overBtn->clickCount(), 1u);

  // Not interactable: it still blocks the pointer but reacts to nothing.
  overBtn->interactable = false;
  tap({640, 360});
  EXPECT_EQ(overBtn->clickCount(), 1u);
  EXPECT_EQ(underBtn->clickCount(), 1u);

  // An image switched off no longer catches the pointer.
  over->getComponent<Image>()->setEnabled(false);
  tap({640, 360});
  EXPECT_EQ(underBtn->clickCount(), 2u);
}

TEST_F(UiTest, AButtonShowsHoverPressFocusAndDisabledByItsTint) {
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* a = widget("A", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {100, 60});
  a->addComponent<Image>();
  auto* ab = a->addComponent<Button>();
  GameObject* b = widget("B", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 0}, {100, 60});
  b->addComponent<Image>();
  auto* bb = b->addComponent<Button>();
  auto same = [](const Color& x, const Color& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
  pointer({100, 100}, false);
  EXPECT_TRUE(same(ab->tint(), ab->normalColor));
  pointer({440, 360}, false);  // over A
  EXPECT_TRUE(ab->hovered());
  EXPECT_TRUE(same(ab->tint(), ab->highlightedColor));
  EXPECT_GT(ab->highlightedColor.r, ab->normalColor.r);  // brighter, so it shows
  pointer({840, 360}, false);  // to B: A lets go of its hover
  EXPECT_FALSE(ab->hovered());
  EXPECT_TRUE(bb->hovered());
  pointer({840, 360}, true);   // held: pressed wins over hover
  EXPECT_TRUE(same(bb->tint(), bb->pressedColor));
  pointer({840, 360}, false);
  EXPECT_TRUE(same(ab->tint(true), ab->highlightedColor));  // the keyboard focus lights it as the pointer does
  ab->interactable = false;
  EXPECT_TRUE(same(ab->tint(true), ab->disabledColor));
  pointer({100, 100}, false);
  EXPECT_FALSE(bb->hovered());
}

// A press plays the button's click (the AudioSource on its object): by the
// pointer and by a scripted click; a button without one, or not interactable, is silent.
TEST_F(UiTest, APressedButtonPlaysItsClick) {
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* a = widget("A", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, 0}, {100, 60});
  a->addComponent<Image>();
  auto* ab = a->addComponent<Button>();
  auto* click = a->addComponent<AudioSource>();
  click->bus = AudioBus::Ui;
  click->setClip(std::make_shared<AudioClip>("tick", 44100, std::vector<float>(400, 0.1f)));
  GameObject* b = widget("B", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 0}, {100, 60});
  b->addComponent<Image>();
  b->addComponent<Button>();
  tap({440, 360});
  EXPECT_EQ(click->playCount(), 1u);
  tap({840, 360});  // B has no click
  EXPECT_EQ(click->playCount(), 1u);
  std::string why;
  ASSERT_TRUE(world.system<UiPointerRouter>().clickButtonNamed("A", why)) << why;
  EXPECT_EQ(click->playCount(), 2u);
  ab->interactable = false;
  tap({440, 360});
  EXPECT_EQ(click->playCount(), 2u);
}

TEST_F(UiTest, AnEntranceBringsAWidgetInEachTimeItIsShown) {
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* panel = widget("Panel", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {200, 100});
  panel->setActive(false);
  auto* e = panel->addComponent<UiEntrance>();
  e->duration = 0.2f;
  e->fromOffset = {0, 30};
  e->fromScale = 0.9f;
  auto* rt = panel->getComponent<RectTransform>();
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown);
    panel->setActive(true);
    world.time().timeScale = 0;  // a paused game: the entrance runs on real time
    world.frame(0.0f);
    EXPECT_NEAR(rt->anchoredPosition.y, 50, 1e-3);
    EXPECT_NEAR(panel->transform().localScale().x, 0.9f, 1e-3);
    world.frame(0.1f);
    EXPECT_GT(rt->anchoredPosition.y, 20);
    EXPECT_LT(rt->anchoredPosition.y, 50);
    for (int i = 0; i < 3; ++i) world.frame(0.1f);
    EXPECT_TRUE(e->done());
    EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 10);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, 20);
    EXPECT_FLOAT_EQ(panel->transform().localScale().x, 1);
    panel->setActive(false);
    world.time().timeScale = 1;
  }
}

TEST_F(UiTest, HoldHandlersSeeDownAndUpAndMissingOperationsAreLogged) {
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* pad = widget("Throttle", canvas, {1, 1}, {1, 1}, {-100, -100}, {120, 120});
  pad->addComponent<Image>();
  auto* hold = pad->addComponent<Hold>();
  pointer({1180, 620}, true);
  EXPECT_TRUE(hold->pressing);
  pointer({1180, 620}, true);
  EXPECT_TRUE(hold->pressing);
  pointer({1180, 620}, false);
  EXPECT_FALSE(hold->pressing);

  UiBinding b;
  b.target.reset(pad);
  b.operation = "Nope";
  LogCapture log;
  EXPECT_FALSE(b.invoke());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "ui: Canvas/Throttle has no operation \"Nope\"");
}

TEST_F(UiTest, SliderClampsNotifiesOnChangeAndFollowsThePointer) {
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* so = widget("Volume", canvas, {0, 0}, {0, 0}, {200, 100}, {400, 40});
  so->getComponent<RectTransform>()->pivot = {0, 0};
  so->addComponent<Image>();
  GameObject* fill = widget("Fill", so, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* s = so->addComponent<Slider>();
  s->fillRect.reset(fill);
  std::vector<float> seen;
  s->valueChangedListeners.push_back([&](float v) { seen.push_back(v); });

  s->setValue(0.25f);
  s->setValue(0.25f);  // unchanged: no notification
  s->setValue(3);      // clamped to the maximum
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FLOAT_EQ(seen[1], 1);
  EXPECT_FLOAT_EQ(fill->getComponent<RectTransform>()->anchorMax.x, 1);
  s->setValueWithoutNotify(0.5f);
  EXPECT_EQ(seen.size(), 2u);

  // Pressing at three quarters of the track and dragging to a quarter.
  pointer({500, 120}, true);
  EXPECT_NEAR(s->value, 0.75f, 1e-4);
  pointer({300, 120}, true);
  EXPECT_NEAR(s->value, 0.25f, 1e-4);
  pointer({300, 120}, false);
  EXPECT_NEAR(fill->getComponent<RectTransform>()->anchorMax.x, 0.25f, 1e-4);

  s->wholeNumbers = true;
  s->maxValue = 10;
  s->setValue(6.6f);
  EXPECT_FLOAT_EQ(s->value, 7);
}

TEST_F(UiTest, SceneFilesDescribeWidgetsAndBindings) {
  nlohmann::json scene = nlohmann::json::parse(R"({ "objects": [
    { "name": "Target", "components": [ { "type": "Counter" } ] },
    { "name": "HUD", "components": [ { "type": "Canvas", "sortOrder": 2 } ], "children": [
      { "name": "Speed", "components": [
        { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
          "anchoredPosition": [20, -20], "sizeDelta": [300, 60] },
        { "type": "Text", "text": "0 km/h", "fontSize": 40, "alignment": "LowerLeft", "bold": true,
          "color": [1, 1, 0, 1] } ] },
      { "name": "Go", "components": [
        { "type": "RectTransform", "sizeDelta": [200, 80] },
        { "type": "Image", "sprite": "circle", "fillMethod": "Radial360", "fillAmount": 0.5 },
        { "type": "Button", "onClick": [ { "target": "/Target", "component": "Counter", "operation": "Press" } ] } ] }
    ] } ] })");
  std::string error;
  ASSERT_TRUE(SceneLoader::loadJson(world, "ui", scene, "ui.json", &error)) << error;
  auto* text = world.findByPath("HUD/Speed")->getComponent<Text>();
  EXPECT_EQ(text->alignment, TextAnchor::LowerLeft);
  EXPECT_TRUE(text->bold);
  auto* img = world.findByPath("HUD/Go")->getComponent<Image>();
  EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
  tap({640, 360});
  EXPECT_EQ(world.findByPath("Target")->getComponent<Counter>()->presses, 1);
  auto layout = layoutCanvas(*world.findByPath("HUD")->getComponent<Canvas>());
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_NEAR(layout[0].rect.corner(3).y, 700, 1e-3);  // bottom-left corner 20 px above the bottom
}

}  // namespace
