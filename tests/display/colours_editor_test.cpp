// The custom colours editor: the colour steps on VGA and EGA, the swatch bar and its mark,
// the palette it shows while editing, and the screens U sets up on each adapter.
#include "display/colours_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include "display/video_layer.h"
#include "support/program_rig.h"
#include "support/scripted_host.h"

namespace korva::display {
namespace {

using config::AdapterKind;
using config::DisplayType;
using platform::HostKey;

// Component numbers as both step functions take them. In the VGA table they also choose the block:
// sixteen blues, then sixteen greens, then sixteen reds, so the red of swatch 6 is entry 16 * 2 +
// 6 = 38.
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;

TEST(ColourSteps, VgaValuesStayWithin0To63) {
  const struct {
    int component;
    std::uint8_t from;
    int step;
    std::uint8_t to;
  } cases[] = {{kBlue, 60, 8, 63}, {kBlue, 0, -1, 0}, {kGreen, 5, -8, 0}, {kRed, 62, 1, 63}, {kRed, 20, 8, 28}};
  for (const auto& c : cases) {
    // Whole tables are compared, so a step that spills into another swatch or component fails too.
    // Sums are cut to the range: 60 + 8 = 68 gives 63, and 5 - 8 = -3 gives 0.
    config::VgaPalette palette{};
    palette[static_cast<std::size_t>(16 * c.component + 6)] = c.from;
    stepVgaColour(palette, 6, c.component, c.step);
    config::VgaPalette expected{};
    expected[static_cast<std::size_t>(16 * c.component + 6)] = c.to;
    EXPECT_EQ(palette, expected) << "component " << c.component << " from " << int{c.from} << " by " << c.step;
  }
}

TEST(ColourSteps, EgaComponentsStepThroughTheirFourLevels) {
  // Blue is bit 0 (two thirds) and bit 3 (one third): 00h, 08h, 01h, 09h, then it stays.
  config::EgaPalette palette{};
  const std::uint8_t raised[] = {0x08, 0x01, 0x09, 0x09};
  for (const std::uint8_t expected : raised) {
    stepEgaColour(palette, 0, kBlue, 1);
    EXPECT_EQ(palette[0], expected);
  }
  // Red (bits 2 and 5) down from full, the other components' bits untouched; then at 0 it stays.
  palette[3] = 0x3F;
  // Full red is bits 2 and 5, 24h within 3Fh. Two thirds drops bit 5 (3Fh - 20h = 1Fh), one third
  // has bit 5 without bit 2 (3Fh - 04h = 3Bh), and no red leaves 1Bh.
  const std::uint8_t lowered[] = {0x1F, 0x3B, 0x1B, 0x1B};
  for (const std::uint8_t expected : lowered) {
    stepEgaColour(palette, 3, kRed, -1);
    EXPECT_EQ(palette[3], expected);
  }
  EXPECT_EQ(palette[16], 0x00);  // the overscan byte is no swatch
}

// GoogleTest builds a new fixture for each TEST_F, but the case loops inside a test share one
// machine and one configuration, so cases that depend on the default settings must restore them
// first.
class ColoursEditorTest : public ::testing::Test, public test::ProgramRig {
 protected:
  void fitCard(AdapterKind adapter, DisplayType display) {
    configuration.settings.adapterKind = adapter;
    configuration.settings.displayType = display;
    configuration.deriveFromSettings();
  }
  std::uint8_t pixel(int x, int y) const { return machine.egaVga().screenPixel(x, y); }
  platform::DacColour dac(int index) const { return machine.egaVga().dacRegister(static_cast<std::uint8_t>(index)); }
  // With its small s this is not GoogleTest's SetUp hook: it runs where a test calls it, after the
  // card is fitted and the keys are queued.
  void setUp() { setUpCustomColours(screen, configuration, picture, state.brightnessShift); }

  test::ScriptedHost host{machine};
};

TEST_F(ColoursEditorTest, TheBarShowsTheSixteenSwatchesAndTheMarkFollowsTheSelection) {
  fitCard(AdapterKind::Vga, DisplayType::Vga);
  // The editor is called directly here, without the set-up that picks the mode, so the test sets
  // the 640 by 480 mode itself.
  setEgaVgaMode(machine, 0x12);
  host.key(HostKey::Left);  // stays on swatch 0
  host.key(HostKey::Right);
  // No key ends the editor, so its next wait throws OutOfKeys. That leaves the screen as it stood
  // during editing, which is what the pixel checks need.
  EXPECT_THROW(editCustomColours(screen, configuration.settings, 0), test::OutOfKeys);
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(pixel(40 * n, 0), n);
    EXPECT_EQ(pixel(40 * n + 39, 15), n);
  }
  EXPECT_EQ(pixel(100, 16), 0);  // the black band
  EXPECT_EQ(pixel(100, 32), 0);
  EXPECT_EQ(pixel(3, 18), 0);  // the mark moved from swatch 0 ...
  EXPECT_EQ(pixel(40 + 3, 18), 15);
  EXPECT_EQ(pixel(40 + 37, 30), 15);
  EXPECT_EQ(pixel(40 + 2, 18), 0);  // ... to swatch 1, within its margins
  EXPECT_EQ(pixel(40 + 38, 18), 0);
  EXPECT_EQ(pixel(40 + 3, 31), 0);
  EXPECT_EQ(host.bells, 0);
}

TEST_F(ColoursEditorTest, TheKeypadStepsTheSelectedSwatchAndTheScreenShowsItAtOnce) {
  const struct {
    const char* name;
    AdapterKind adapter;
    DisplayType display;
    std::function<void(test::ScriptedHost&)> keys;
    std::function<void(const config::Settings&)> check;
  } cases[] = {
      {"VGA: 7 raises blue by 8, capped at 63", AdapterKind::Vga, DisplayType::Vga,
       [](auto& h) {
         // Swatch 1 starts with blue 1Ch = 28, so the fifth 7 reaches the cap (28 + 5 * 8 = 68,
         // cut to 63) and the other four must leave it there.
         h.key(HostKey::Right);
         h.type("777777777");
       },
       [](const config::Settings& s) { EXPECT_EQ(s.customVgaPalette[1], 63); }},
      {"VGA: End lowers blue by 1, not below 0", AdapterKind::Vga, DisplayType::Vga,
       [](auto& h) { h.key(HostKey::End); }, [](const config::Settings& s) { EXPECT_EQ(s.customVgaPalette[0], 0); }},
      {"VGA: Up, PgUp, 2 and 3 on swatch 2", AdapterKind::Vga, DisplayType::Vga,
       [](auto& h) {
         // Up and PgUp add 1 to green and red, while the digits 2 and 3 take 8 from the same two:
         // 28 + 1 - 8 = 21 for each. Blue has had no key and stays 0.
         h.key(HostKey::Right);
         h.key(HostKey::Right);
         h.key(HostKey::Up);
         h.key(HostKey::PgUp);
         h.type("23");
       },
       [](const config::Settings& s) {
         EXPECT_EQ(s.customVgaPalette[16 + 2], 0x1C + 1 - 8);
         EXPECT_EQ(s.customVgaPalette[32 + 2], 0x1C + 1 - 8);
         EXPECT_EQ(s.customVgaPalette[2], 0x00);
       }},
      {"EGA: the keypad's Home with NumLock off, four times", AdapterKind::Ega, DisplayType::Ega,
       [](auto& h) {
         for (int i = 0; i < 4; ++i) h.key(HostKey::Kp7);
       },
       [](const config::Settings& s) { EXPECT_EQ(s.customEgaPalette[0], 0x09); }},
      {"EGA: 9 raises red by one level only", AdapterKind::Ega, DisplayType::Ega, [](auto& h) { h.type("9"); },
       [](const config::Settings& s) { EXPECT_EQ(s.customEgaPalette[0], 0x20); }},
  };
  for (const auto& c : cases) {
    // The edits of the case before would otherwise be the starting values of this one.
    configuration.settings = config::Settings{};
    fitCard(c.adapter, c.display);
    c.keys(host);
    host.key(HostKey::Enter);
    setUp();
    c.check(configuration.settings);
    EXPECT_EQ(host.bells, 0) << c.name;
  }

  // While editing, the DAC shows the custom table through the viewers' brightness shift.
  configuration.settings = config::Settings{};
  fitCard(AdapterKind::Vga, DisplayType::Vga);
  host.key(HostKey::PgUp);  // red of swatch 0 to 1
  EXPECT_THROW(editCustomColours(screen, configuration.settings, 0), test::OutOfKeys);
  EXPECT_EQ(dac(0), (platform::DacColour{1, 0, 0}));
  host.key(HostKey::Esc);
  // With a brightness shift of 1, DAC register 0 shows table entry 0 + 1, so the red just given to
  // swatch 0 is not seen there.
  editCustomColours(screen, configuration.settings, 1);
  EXPECT_EQ(dac(0), (platform::DacColour{0x00, 0x00, 0x1C}));  // swatch 1's colour
}

TEST_F(ColoursEditorTest, OtherKeysRingTheBellAndEscEnds) {
  fitCard(AdapterKind::Vga, DisplayType::Vga);
  // Neither the middle key of the keypad nor a letter steps a colour, so each costs one bell and
  // the table stays at its defaults.
  host.type("5X");
  host.key(HostKey::Esc);
  setUp();
  EXPECT_EQ(host.bells, 2);
  EXPECT_EQ(configuration.settings.customVgaPalette, config::kVgaCustomDefault);
}

TEST_F(ColoursEditorTest, UShowsThePictureUnderTheBarOnlyWhenThereIsOne) {
  for (int line = 0; line < files::kImageLines; ++line) {
    for (auto& b : picture.image.line(line)) b = 0x77;
  }
  const struct {
    const char* name;
    bool unsaved;
    const char* fileName;
    std::uint8_t expected;  // at picture line 100
  } cases[] = {{"none", false, "", 0}, {"unsaved", true, "", 7}, {"from a file", false, "WX.FAX", 7}};
  for (const auto& c : cases) {
    // The image memory holds colour 7 in all three cases. What decides is whether a picture counts
    // as present, by the unsaved flag or by a file name; with neither, the screen under the bar
    // stays black.
    picture.imageUnsaved = c.unsaved;
    picture.currentFileName = c.fileName;
    fitCard(AdapterKind::Vga, DisplayType::Vga);
    EXPECT_THROW(setUp(), test::OutOfKeys);  // read while the editor waits for its first key
    EXPECT_EQ(machine.video().mode(), 0x12) << c.name;
    EXPECT_EQ(pixel(100, 100), c.expected) << c.name;
    EXPECT_EQ(pixel(100, 479), c.expected) << c.name;
  }
}

TEST_F(ColoursEditorTest, UOpensTheCustomColoursScreenOfEachCardAndComesBackInText) {
  const struct {
    AdapterKind adapter;
    DisplayType display;
    std::uint8_t graphicsMode;  // 0: no editor
  } cases[] = {{AdapterKind::Ega, DisplayType::Ega, 0x10}, {AdapterKind::Ega, DisplayType::Cga, 0x0E},
               {AdapterKind::Ega, DisplayType::Vga, 0x0E}, {AdapterKind::Vga, DisplayType::Monochrome, 0x12},
               {AdapterKind::Cga, DisplayType::Cga, 0},    {AdapterKind::Hercules, DisplayType::Monochrome, 0}};
  for (const auto& c : cases) {
    configuration.settings = config::Settings{};
    configuration.settings.customEgaPalette[5] = 0x2A;
    fitCard(c.adapter, c.display);
    const config::Settings before = configuration.settings;
    const std::string name =
        std::string(config::adapterName(c.adapter)) + " on " + std::string(config::displayTypeName(c.display));
    if (c.graphicsMode != 0) {
      // The first call runs out of keys and leaves the editor's screen to be read. The second,
      // below, gets Enter and must come back in text. On CGA and Hercules no key is queued, so a
      // wait there would throw and fail the test.
      EXPECT_THROW(setUp(), test::OutOfKeys) << name;
      EXPECT_EQ(machine.video().mode(), c.graphicsMode) << name;
      if (c.adapter == AdapterKind::Ega) {
        EXPECT_EQ(machine.egaVga().attributeRegister(5), 0x2A) << name;
      }
      host.key(HostKey::Enter);
    }
    setUp();  // CGA and Hercules take no key at all
    EXPECT_EQ(machine.video().mode(),
              c.adapter == AdapterKind::Hercules ? platform::kModeMonoText : platform::kModeColourText)
        << name;
    // Hercules graphics is not a BIOS mode, so the mode number alone would not reveal a card left
    // in graphics.
    if (c.adapter == AdapterKind::Hercules) {
      EXPECT_FALSE(machine.hercules().graphicsShown()) << name;
    }
    EXPECT_EQ(configuration.settings, before) << name;
    EXPECT_EQ(host.bells, 0) << name;
  }
}

}  // namespace
}  // namespace korva::display
