// What the garage stores reaches the bike in a level: the mode scene's
// Bike_Manager activates the chosen bike with its upgrade levels in its tuning
// (before the set-up builds its tyres), its respray colour on its painted parts
// and the chosen outfit on its rider, and hands the chase camera that bike's
// own speedometer; and the respray colour's store format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/platform/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameComponents.h"
#include "game/bike/BikeControl.h"
#include "game/bike/BikePaint.h"
#include "game/bike/BikeUpgrades.h"
#include "game/bike/RiderFigure.h"
#include "game/camera/BikeCamera.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/race/Bike_Manager.h"

using engine::Color;
using engine::Prefs;

namespace {

const char* const kBikes[] = {"Enduro", "Scooty", "KTM", "R1"};

class BikeGarageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
    char pattern[] = "/tmp/rr-bike-garage-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(Prefs::instance().open(dir_ + "/prefs.sqlite"));
  }
  void TearDown() override {
    world.replaceScene("empty", [] {});
    Prefs::instance().close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The Impossible mode scene, entered from the menu with bike `index` chosen.
  void enterLevel(int index) {
    // One settings holder lives across loads, as in the game.
    game::ILDS* holder = game::ILDS::myInstance();
    if (!holder) holder = world.createObject("ILDS")->addComponent<game::ILDS>();
    holder->settings.bikeIndex = index;
    if (const char* owned = game::bikeOwnedKey(index)) Prefs::instance().setInt(owned, 1);  // bought in the garage
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::load(world, "s1(Water)", &err)) << err;
    world.frame(1.0f / 60);
  }
  game::BikeControl* bikeNamed(const char* name) {
    engine::GameObject* o = world.findByPath(name);
    return o ? o->getComponent<game::BikeControl>() : nullptr;
  }
  // The first renderer on a bone (its model's parts included) with that material.
  static engine::MeshRenderer* part(engine::GameObject* bone, const std::string& materialName) {
    for (auto* mr : bone->getComponentsInChildren<engine::MeshRenderer>(true))
      if (mr->material.name == materialName) return mr;
    return nullptr;
  }
  static Color slotColour(engine::GameObject* bone, const std::string& materialName) {
    engine::MeshRenderer* mr = part(bone, materialName);
    return mr ? mr->material.color : Color{-1, -1, -1, -1};
  }
  static bool same(const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f;
  }

  engine::World world;
  std::string dir_;
};

TEST_F(BikeGarageTest, TheChosenBikeRidesWithItsUpgradesPaintAndOutfitAndTheOthersStayStock) {
  struct Case {
    const char* what;
    int bike;
    const char* upgrades;  // stored upgrade string ("" = never written)
    const char* paint;     // stored respray colour ("" = never written)
    int outfit;            // "RI_Las"
    bool painted;          // the stored colour is one the bike takes
  };
  const Case cases[] = {
      {"fresh store, the Enduro", 0, "", "", 0, false},
      {"KTM with handling 1, brakes 2, engine 3, painted red, outfit 2", 2, "123", "#FF0000", 2, true},
      {"R1 with handling 3, a colour the store cannot mean, outfit 4", 3, "300", "blue", 4, false},
      {"Scooty with engine 2, painted teal, outfit 1", 1, "002", "#00807F", 1, true},
  };
  // The prefabs' own tuning and paint, from a run where no bike was chosen but the Enduro.
  game::BikeControl::BikeSetting stock[4];
  Color stockPaint[4];
  enterLevel(0);
  for (int i = 0; i < 4; ++i) {
    game::BikeControl* b = bikeNamed(kBikes[i]);
    ASSERT_NE(b, nullptr) << kBikes[i];
    stock[i] = b->bikeSetting;
    stockPaint[i] = b->gameObject()->getComponent<game::BikePaint>()->color();
  }
  // Each bike has its own tuning.
  EXPECT_NE(stock[1].bikePower, stock[0].bikePower);
  EXPECT_NE(stock[3].LimitForwardSpeed, stock[2].LimitForwardSpeed);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.replaceScene("empty", [] {});
    Prefs& prefs = Prefs::instance();
    if (*c.upgrades) prefs.setString(game::upgradeKey(c.bike), c.upgrades);
    if (*c.paint) prefs.setString(game::paintKey(c.bike), c.paint);
    prefs.setInt(game::keys::kLastRider, c.outfit);
    engine::LogCapture log;
    enterLevel(c.bike);

    for (int i = 0; i < 4; ++i) EXPECT_EQ(world.findByPath(kBikes[i])->activeSelf(), i == c.bike) << kBikes[i];
    game::BikeControl* b = bikeNamed(kBikes[c.bike]);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isSetUp());

    // Upgrades, by the levels of the string.
    const std::string text = *c.upgrades ? c.upgrades : "000";
    const game::UpgradeLevels levels{text[0] - '0', text[1] - '0', text[2] - '0'};
    const auto& s = stock[c.bike];
    game::BikeControl::BikeSetting tuned = s;
    game::BikeUpgrades::apply(tuned, levels);
    for (const auto& [field, got, expected] :
         {std::tuple{"bikePower", b->bikeSetting.bikePower, tuned.bikePower},
          std::tuple{"shiftPower", b->bikeSetting.shiftPower, tuned.shiftPower},
          std::tuple{"LimitForwardSpeed", b->bikeSetting.LimitForwardSpeed, tuned.LimitForwardSpeed},
          std::tuple{"driveGrip", b->bikeSetting.driveGrip, tuned.driveGrip},
          std::tuple{"brakePower", b->bikeSetting.brakePower, tuned.brakePower},
          std::tuple{"brakeGrip", b->bikeSetting.brakeGrip, tuned.brakeGrip},
          std::tuple{"cornerGrip", b->bikeSetting.cornerGrip, tuned.cornerGrip},
          std::tuple{"stiffness", b->bikeSetting.stiffness, s.stiffness}})
      EXPECT_FLOAT_EQ(got, expected) << field;
    // A raised level changes its own part of the tuning only.
    EXPECT_EQ(tuned.bikePower != s.bikePower, levels[game::kUpgradeEngine] > 0);
    EXPECT_EQ(tuned.brakeGrip != s.brakeGrip, levels[game::kUpgradeBrakes] > 0);
    EXPECT_EQ(tuned.cornerGrip != s.cornerGrip, levels[game::kUpgradeHandling] > 0);
    // In before the set-up: the front tyre was built with the upgraded grip.
    EXPECT_FLOAT_EQ(b->wheels[0].collider->forwardFriction.stiffness, s.stiffness * tuned.brakeGrip);
    EXPECT_FLOAT_EQ(b->wheels[0].collider->sidewaysFriction.stiffness, s.stiffness * tuned.cornerGrip);
    EXPECT_EQ(prefs.getString(game::upgradeKey(c.bike)), text);

    // Paint: the painted parts only.
    game::BikePaint* paint = b->gameObject()->getComponent<game::BikePaint>();
    ASSERT_NE(paint, nullptr);
    const std::vector<engine::MeshRenderer*> parts = paint->parts();
    ASSERT_FALSE(parts.empty());
    Color want = stockPaint[c.bike];
    if (c.painted) {
      ASSERT_TRUE(game::readPaint(prefs, c.bike, want));
    }
    for (const auto* part : parts) EXPECT_TRUE(same(part->material.color, want)) << part->gameObject()->name();
    // The tyres stay black rubber.
    size_t tyres = 0;
    for (auto* mr : b->wheels[0].wheel->getComponentsInChildren<engine::MeshRenderer>(true))
      if (mr->material.name == "rubber") {
        ++tyres;
        EXPECT_LT(mr->material.color.r + mr->material.color.g + mr->material.color.b, 0.75f);
      }
    EXPECT_GT(tyres, 0u);
    const bool malformed = *c.paint && !c.painted;
    EXPECT_EQ(log.contains(std::string("Respray colour under \"") + game::paintKey(c.bike) +
                           "\" is not #RRGGBB; the bike keeps its own colour"),
              malformed);

    // Outfit on the rider of this bike.
    game::RiderFigure* figure = b->gameObject()->getComponentInChildren<game::RiderFigure>();
    ASSERT_NE(figure, nullptr);
    const game::RiderFigure::Outfit* worn = figure->wornOutfit();
    ASSERT_EQ(worn, &figure->outfits[static_cast<size_t>(c.outfit)]);
    EXPECT_TRUE(same(slotColour(figure->bone(game::RiderFigure::Spine), "suit"), worn->suit.color));
    EXPECT_TRUE(same(slotColour(figure->bone(game::RiderFigure::Head), "helmet"), worn->helmet.color));
  }
}

TEST_F(BikeGarageTest, TheSpeedometerShownIsTheChosenBikesOwnAndShowsItsGear) {
  // Each bike carries its own speedometer; the scene points the camera at the first bike's.
  // Riding another bike used to update only its speed, its gear staying at the "N" it starts with.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kBikes[i]);
    world.replaceScene("empty", [] {});
    enterLevel(i);
    game::BikeControl* b = bikeNamed(kBikes[i]);
    ASSERT_NE(b, nullptr);
    auto text = [&](const char* path) { return b->gameObject()->find(path)->getComponent<engine::Text>(); };
    auto* cam = world.findObjectOfType<game::BikeCamera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->BikeUI.speedText.get(), text("Canvas/Speed_Text"));
    EXPECT_EQ(cam->BikeUI.GearText.get(), text("Canvas/Gear_Text"));
    EXPECT_EQ(cam->BikeUI.tachometerNeedle.get(),
              b->gameObject()->find("Canvas/Tachometer/Needle")->getComponent<engine::Image>());
    EXPECT_EQ(cam->BikeUI.barShiftGUI.get(), b->gameObject()->find("Canvas/ShiftBar")->getComponent<engine::Image>());

    // Moving at about 46 km/h in third: the bike's own read-out says so.
    b->currentGear = 3;
    b->gameObject()->getComponent<engine::Rigidbody>()->setVelocity(b->transform().forward() * 17.0f);
    world.frame(1.0f / 60);
    ASSERT_GT(b->speed, 1);
    EXPECT_EQ(text("Canvas/Gear_Text")->text, std::to_string(b->currentGear));
    EXPECT_EQ(text("Canvas/Speed_Text")->text, std::to_string(static_cast<int>(b->speed)) + " km/h");
  }
}

TEST_F(BikeGarageTest, OutfitsDifferInColourAndShape) {
  enterLevel(0);
  game::RiderFigure* figure = world.findObjectOfType<game::RiderFigure>();
  ASSERT_NE(figure, nullptr);
  ASSERT_EQ(figure->outfits.size(), static_cast<size_t>(game::kRiderCount));
  engine::GameObject* head = figure->bone(game::RiderFigure::Head);
  engine::GameObject* spine = figure->bone(game::RiderFigure::Spine);
  auto gear = [&](engine::GameObject* bone, const char* name) {
    engine::GameObject* g = bone->find(name);
    return g && g->activeSelf();
  };
  std::string seen[game::kRiderCount];
  for (int i = 0; i < game::kRiderCount; ++i) {
    SCOPED_TRACE(i);
    figure->setOutfit(i);
    const auto& o = figure->outfits[static_cast<size_t>(i)];
    // The model's helmet brings its own visor, shown for a full-face helmet.
    ASSERT_NE(part(head, "visor"), nullptr);
    EXPECT_EQ(part(head, "visor")->enabled(), o.visor);
    EXPECT_FALSE(gear(head, "Gear_Visor"));
    EXPECT_EQ(gear(head, "Gear_Peak"), o.peak);
    EXPECT_EQ(gear(spine, "Gear_Hump"), o.hump);
    EXPECT_EQ(gear(spine, "Gear_StripeL"), o.stripes);
    EXPECT_TRUE(same(slotColour(figure->bone(game::RiderFigure::HandR), "gloves"), o.gloves.color));
    EXPECT_TRUE(same(slotColour(figure->bone(game::RiderFigure::FootR), "boots"), o.gloves.color));
    EXPECT_TRUE(same(slotColour(spine, "panel"), o.accent.color));
    // No two outfits look alike: suit colour, helmet colour and gear together.
    const Color s = slotColour(spine, "suit"), h = slotColour(head, "helmet");
    seen[i] = std::to_string(std::lround(s.r * 20)) + std::to_string(std::lround(s.g * 20)) + std::to_string(std::lround(s.b * 20)) + "/" +
              std::to_string(std::lround(h.r * 20)) + std::to_string(std::lround(h.g * 20)) + std::to_string(std::lround(h.b * 20)) + "/" +
              std::to_string(o.visor) + std::to_string(o.peak) + std::to_string(o.hump) + std::to_string(o.stripes);
    for (int j = 0; j < i; ++j) EXPECT_NE(seen[i], seen[j]) << "outfit " << j;
  }
  // Out of range: the plain suit, no gear.
  figure->setOutfit(7);
  EXPECT_EQ(figure->wornOutfit(), nullptr);
  EXPECT_TRUE(same(slotColour(spine, "suit"), figure->suit.color));
  EXPECT_FALSE(gear(head, "Gear_Visor") || gear(head, "Gear_Peak") || gear(spine, "Gear_Hump"));
  EXPECT_TRUE(part(head, "visor")->enabled());
}

TEST_F(BikeGarageTest, RespraysAreStoredAsRgbHexAndOnlyThatFormIsRead) {
  Prefs& prefs = Prefs::instance();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Written colours, clamped into 0..1, and read back to the nearest 1/255.
  const struct {
    Color colour;
    const char* stored;
  } writes[] = {
      {{1, 0.5f, 0, 1}, "#FF8000"},
      {{0.2f, 0.4f, 0.6f, 0.3f}, "#336699"},
      {{1.5f, -1, nan, 1}, "#FF0000"},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.stored);
    ASSERT_TRUE(game::writePaint(prefs, 2, w.colour));
    EXPECT_EQ(prefs.getString("KT_Col"), w.stored);
    Color back;
    ASSERT_TRUE(game::readPaint(prefs, 2, back));
    EXPECT_NEAR(back.r, std::isfinite(w.colour.r) ? std::clamp(w.colour.r, 0.0f, 1.0f) : 0, 0.51f / 255);
    EXPECT_NEAR(back.g, std::isfinite(w.colour.g) ? std::clamp(w.colour.g, 0.0f, 1.0f) : 0, 0.51f / 255);
    EXPECT_FLOAT_EQ(back.a, 1);
  }
  // Each bike has its own key; out of range there is none and nothing is written.
  EXPECT_STREQ(game::paintKey(0), "EN_Col");
  EXPECT_STREQ(game::paintKey(1), "SC_Col");
  EXPECT_STREQ(game::paintKey(3), "R1_Col");
  EXPECT_EQ(game::paintKey(4), nullptr);
  EXPECT_FALSE(game::writePaint(prefs, -1, Color::white()));
  // Values that are not "#RRGGBB" read as no colour, and stay as they are.
  for (const char* bad : {"blue", "#12345", "#1234567", "#GG0000", "FF0000#", " #FF0000"}) {
    SCOPED_TRACE(bad);
    prefs.setString("EN_Col", bad);
    Color c = Color::black();
    EXPECT_FALSE(game::readPaint(prefs, 0, c));
    EXPECT_TRUE(same(c, Color::black()));
    EXPECT_EQ(prefs.getString("EN_Col"), bad);
  }
  Color none;
  EXPECT_FALSE(game::readPaint(prefs, 1, none));  // never written
}

}  // namespace
