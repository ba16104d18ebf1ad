// The SDL device backend with SDL's virtual game controller: a pad plugged in
// while the game runs is opened on its device-added event and works at once,
// keyboard and pad work together, and a pad pulled out lets go of its buttons.
// No real device or display is needed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputNames.h"
#include "engine/input/KeyBindings.h"
#include "engine/input/sdl/SdlInput.h"

namespace {

class InputDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the virtual pad: nothing the machine may have plugged in.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    SDL_SetHint("SDL_JOYSTICK_LINUX_CLASSIC", "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    engine::KeyBindings::instance().resetToDefaults();
    engine::Input::instance().reset();
    devices_ = new engine::sdl::InputDevices();
  }
  void TearDown() override {
    delete devices_;
    if (pad_ >= 0) SDL_JoystickDetachVirtual(pad_);
    SDL_Quit();
    engine::Input::instance().reset();
  }

  // Hands every pending SDL event to the devices, as the window's loop does; returns their types.
  std::vector<Uint32> pump() {
    SDL_JoystickUpdate();
    SDL_PumpEvents();
    std::vector<Uint32> types;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      types.push_back(e.type);
      devices_->handle(e);
    }
    return types;
  }
  // One frame of the runner: the devices' axes, then the frame's start.
  void frame() {
    pump();
    devices_->update();
    engine::Input::instance().beginFrame();
  }
  void plugIn() {
    pad_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(pad_, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(pad_));
    std::vector<Uint32> types = pump();
    ASSERT_NE(std::find(types.begin(), types.end(), static_cast<Uint32>(SDL_CONTROLLERDEVICEADDED)), types.end());
    joystick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(pad_));
    ASSERT_NE(joystick_, nullptr) << "the device-added event did not open the pad";
  }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
  void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
  void key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    devices_->handle(e);
  }

  engine::sdl::InputDevices* devices_ = nullptr;
  int pad_ = -1;                       // the virtual pad's device index, -1 = none
  SDL_Joystick* joystick_ = nullptr;   // the virtual pad as the devices opened it
};

TEST_F(InputDevicesTest, APadPluggedInDuringPlayWorksAtOnce) {
  engine::Input& in = engine::Input::instance();
  frame();
  EXPECT_FALSE(in.getKey("return"));
  plugIn();

  // Its first press counts in the very next frame: A presses the screen's main button, B is the hand brake.
  button(SDL_CONTROLLER_BUTTON_A, true);
  button(SDL_CONTROLLER_BUTTON_B, true);
  frame();
  EXPECT_TRUE(in.getKeyDown("return"));
  EXPECT_TRUE(in.getKey("space"));
  EXPECT_TRUE(in.getButton("Jump"));
  EXPECT_EQ(in.padButtonPressed(), "a");

  // The left stick steers and the right trigger is the throttle.
  axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  frame();
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1);
}

TEST_F(InputDevicesTest, KeyboardAndPadWorkTogether) {
  engine::Input& in = engine::Input::instance();
  plugIn();
  // Steering on the stick, throttle on the keyboard.
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
  key(SDLK_UP, true);
  frame();
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -1);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1);
  // A keyboard key wins over the stick on its own axis.
  key(SDLK_RIGHT, true);
  frame();
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1);
  key(SDLK_RIGHT, false);
  key(SDLK_UP, false);

  // The hand brake held on both: it stays on until both let go.
  key(SDLK_SPACE, true);
  button(SDL_CONTROLLER_BUTTON_B, true);
  frame();
  EXPECT_TRUE(in.getKey("space"));
  key(SDLK_SPACE, false);
  frame();
  EXPECT_TRUE(in.getKey("space")) << "the pad still holds it";
  button(SDL_CONTROLLER_BUTTON_B, false);
  frame();
  EXPECT_FALSE(in.getKey("space"));

  // Nitro from the pad while the keyboard changes gear.
  button(SDL_CONTROLLER_BUTTON_X, true);
  key(SDLK_PAGEUP, true);
  frame();
  EXPECT_TRUE(in.getKey("left shift"));
  EXPECT_TRUE(in.getKeyDown("page up"));
}

TEST_F(InputDevicesTest, APadPulledOutLetsGoOfItsButtonsAndSticks) {
  engine::Input& in = engine::Input::instance();
  plugIn();
  button(SDL_CONTROLLER_BUTTON_B, true);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  frame();
  ASSERT_TRUE(in.getKey("space"));
  SDL_JoystickDetachVirtual(pad_);
  pad_ = -1;
  frame();
  EXPECT_FALSE(in.getKey("space"));
  EXPECT_FALSE(in.getButton("Jump"));
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0);

  // Plugged in again, it works again.
  plugIn();
  button(SDL_CONTROLLER_BUTTON_Y, true);
  frame();
  EXPECT_TRUE(in.getKeyDown("c"));
}

// Input scripts accept the key names the keyboard gives: every key SDL knows,
// named as the window names it, is one of them (and a misspelling is not).
TEST(KeyNames, EveryKeyOfTheKeyboardIsAKnownName) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  int named = 0;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
    if (key == SDLK_UNKNOWN) continue;
    const std::string name = engine::sdl::InputDevices::keyName(key);
    if (name.empty()) continue;
    ++named;
    EXPECT_TRUE(engine::isKeyName(name)) << "scancode " << sc << ": \"" << name << "\"";
  }
  SDL_Quit();
  EXPECT_GT(named, 100);
  for (const char* typo : {"shfit", "Space", "left-shift", "pageup", "", "A", "f25"}) EXPECT_FALSE(engine::isKeyName(typo)) << typo;
}

}  // namespace
