// The window host's key mapping and picture placement, driven without opening a window: SDL
// events are built by hand and fed to the real BIOS keyboard buffer.
#include "host/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdl/sdl_view.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/physical_memory.h"

namespace korva::host {
namespace {

using platform::Keystroke;

// One window event: a key going down, or the text the layout typed.
struct Event {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode sym = SDLK_UNKNOWN;
  std::uint16_t mod = KMOD_NONE;
  std::string text;  // not empty: a text event
};

Event down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod = KMOD_NONE) {
  return {scancode, sym, mod, {}};
}
Event text(std::string typed) {
  return {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, std::move(typed)};
}

struct KeyCase {
  const char* name;
  bool numLock;
  std::vector<Event> events;
  std::vector<Keystroke> expected;
};

// Failures name the case; gtest looks this function up by its name.
void PrintTo(const KeyCase& c, std::ostream* out) {  // NOLINT(readability-identifier-naming)
  *out << c.name;
}

class SdlKeysTest : public testing::TestWithParam<KeyCase> {};

TEST_P(SdlKeysTest, GivesTheBiosKeystrokes) {
  const KeyCase& c = GetParam();
  platform::PhysicalMemory memory;
  platform::Keyboard keyboard(memory);
  keyboard.setNumLock(c.numLock);
  SdlKeyInput input;
  for (const Event& e : c.events) {
    if (e.text.empty()) {
      SDL_Keysym keysym{};
      keysym.scancode = e.scancode;
      keysym.sym = e.sym;
      keysym.mod = e.mod;
      input.handleKeyDown(keysym, keyboard);
    } else {
      input.handleText(e.text, keyboard);
    }
  }
  input.finishEvents(keyboard);
  std::vector<Keystroke> got;
  while (auto stroke = keyboard.pop()) got.push_back(*stroke);
  ASSERT_EQ(got.size(), c.expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].character, c.expected[i].character) << "keystroke " << i;
    EXPECT_EQ(got[i].scanCode, c.expected[i].scanCode) << "keystroke " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SdlKeysTest,
    testing::Values(
        // The keypad comes from key events; X11 also sends the digit as text, which must not
        // type it a second time.
        KeyCase{"Keypad8WithoutNumLockIsUp", false, {down(SDL_SCANCODE_KP_8, SDLK_KP_8)}, {{0x00, 0x48}}},
        KeyCase{
            "Keypad8WithNumLockIsTheDigitOnce", true, {down(SDL_SCANCODE_KP_8, SDLK_KP_8), text("8")}, {{'8', 0x48}}},
        KeyCase{"ShiftKeypad8WithNumLockIsUp", true, {down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_LSHIFT)}, {{0x00, 0x48}}},
        KeyCase{"NumLockKeyTogglesTheKeypad",
                false,
                {down(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR), down(SDL_SCANCODE_KP_8, SDLK_KP_8), text("8")},
                {{'8', 0x48}}},
        KeyCase{"CtrlPgUp", false, {down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL)}, {{0x00, 0x84}}},
        KeyCase{"AltF2", false, {down(SDL_SCANCODE_F2, SDLK_F2, KMOD_LALT)}, {{0x00, 0x69}}},
        KeyCase{"EnterEscBackspace",
                false,
                {down(SDL_SCANCODE_RETURN, SDLK_RETURN), down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
                 down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)},
                {{0x0D, 0x1C}, {0x1B, 0x01}, {0x08, 0x0E}}},
        // Printable keys are typed by their text, which follows the key event.
        KeyCase{"ShiftA", false, {down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), text("A")}, {{'A', 0x1E}}},
        KeyCase{"PlainTyping",
                false,
                {down(SDL_SCANCODE_A, SDLK_a), text("a"), down(SDL_SCANCODE_1, SDLK_1), text("1"),
                 down(SDL_SCANCODE_SPACE, SDLK_SPACE), text(" ")},
                {{'a', 0x1E}, {'1', 0x02}, {' ', 0x39}}},
        KeyCase{"AltXIgnoresEchoedText", false, {down(SDL_SCANCODE_X, SDLK_x, KMOD_LALT), text("x")}, {{0x00, 0x2D}}},
        // A French layout: the key in the US "Q" place is labelled A, the digit row types
        // symbols, and Ctrl/Alt combinations follow the labels where a US key has them.
        KeyCase{"CtrlAFollowsTheLayout", false, {down(SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL)}, {{0x01, 0x1E}}},
        KeyCase{"AltDigitByPosition", false, {down(SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_LALT)}, {{0x00, 0x78}}},
        KeyCase{"AzertyLetterTypesItsText", false, {down(SDL_SCANCODE_Q, SDLK_a), text("a")}, {{'a', 0x1E}}},
        // Right Alt: AltGr where it types a character of its own (German "@", and as Windows'
        // Ctrl+Alt), Alt where it types the key's plain character or nothing.
        KeyCase{"AltGrTypesText", false, {down(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), text("@")}, {{'@', 0x03}}},
        KeyCase{"CtrlAltGrTypesText",
                false,
                {down(SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LCTRL | KMOD_RALT), text("\\")},
                {{'\\', 0x2B}}},
        KeyCase{
            "RightAltEchoingTheKeyIsAlt", false, {down(SDL_SCANCODE_X, SDLK_x, KMOD_RALT), text("x")}, {{0x00, 0x2D}}},
        KeyCase{"RightAltWithoutTextIsAlt",
                false,
                {down(SDL_SCANCODE_X, SDLK_x, KMOD_RALT), down(SDL_SCANCODE_F, SDLK_f, KMOD_RALT)},
                {{0x00, 0x2D}, {0x00, 0x21}}},
        // Characters beyond ASCII arrive as a national keyboard driver gives them, in CP437;
        // those CP437 lacks are dropped.
        KeyCase{"NationalCharacters",
                false,
                {text("\xC3\xA9"), text("\xE2\x82\xAC"), text("\xC3\x9F")},
                {{0x82, 0x00}, {0xE1, 0x00}}}),
    [](const testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

TEST(SdlView, FitsA43PictureCentred) {
  struct Case {
    int width = 0;
    int height = 0;
    ViewRect expected;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}}, {1920, 1080, {240, 0, 1440, 1080}}, {800, 800, {0, 100, 800, 600}},
      {961, 721, {0, 0, 961, 721}}, {1001, 720, {20, 0, 960, 720}},     {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitDisplay(c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}

// However the smallest window is stretched, its picture keeps at least 640 x 480 pixels, so
// that the 8 x 16 text cells are never shrunk.
TEST(SdlView, TheSmallestWindowsKeep640By480OfPicture) {
  const std::pair<int, int> windows[] = {{kMinimumWindowWidth, kMinimumWindowHeight},
                                         {kMinimumWindowWidth, 2000},
                                         {2000, kMinimumWindowHeight},
                                         {kMinimumWindowWidth + 1, kMinimumWindowHeight + 7}};
  for (const auto& [width, height] : windows) {
    const ViewRect view = fitDisplay(width, height);
    EXPECT_GE(view.width, 640) << width << "x" << height;
    EXPECT_GE(view.height, 480) << width << "x" << height;
  }
}

TEST(SdlView, SharpFactorRoundsUpAndNeverShrinks) {
  EXPECT_EQ(sharpFactor(640, 960), 2);   // 1.5: enlarge twice, shrink smoothly
  EXPECT_EQ(sharpFactor(400, 720), 2);   // 1.8
  EXPECT_EQ(sharpFactor(400, 1200), 3);  // exactly 3
  EXPECT_EQ(sharpFactor(640, 640), 1);
  EXPECT_EQ(sharpFactor(640, 320), 1);
}

}  // namespace
}  // namespace korva::host
