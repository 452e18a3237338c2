#include "platform/bios/video_bios.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pc/cga.h"
#include "platform/video/rom_fonts.h"

namespace korva::platform {
namespace {

std::uint8_t biosByte(const Machine& m, std::uint16_t offset) {
  return m.memory().read8(0x40, offset);
}

TEST(VideoBiosCga, GraphicsModesProgramTheCardAndClearItsMemory) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t modeControl;
    std::uint8_t colourSelect;
    int columns;
  };
  const Case cases[] = {{0x04, 0x0A, 0x30, 40}, {0x05, 0x0E, 0x30, 40}, {0x06, 0x1E, 0x3F, 80}};
  for (const Case& c : cases) {
    Machine machine;
    machine.fitDisplayAdapter(DisplayAdapter::Cga);
    machine.memory().write8(0xB800, 0x3FFF, 0x55);
    machine.memory().write8(0xB800, 0x0000, 0x55);
    machine.video().setMode(c.mode);
    EXPECT_EQ(machine.cga().modeControl(), c.modeControl) << int(c.mode);
    EXPECT_EQ(machine.cga().colourSelect(), c.colourSelect) << int(c.mode);
    EXPECT_EQ(biosByte(machine, 0x49), c.mode);
    EXPECT_EQ(biosByte(machine, 0x4A), c.columns);
    EXPECT_EQ(biosByte(machine, 0x66), c.colourSelect);
    EXPECT_EQ(machine.memory().read8(0xB800, 0x0000), 0);
    EXPECT_EQ(machine.memory().read8(0xB800, 0x3FFF), 0);
  }
}

TEST(VideoBiosCga, PaletteCallsSetTheColourSelectBits) {
  Machine machine;
  machine.fitDisplayAdapter(DisplayAdapter::Cga);
  machine.video().setMode(0x05);
  machine.video().setCgaPalette(0x01, 0x00);
  machine.video().setCgaPalette(0x00, 0x10);
  EXPECT_EQ(machine.cga().colourSelect(), 0x10);
  EXPECT_EQ(machine.cga().pixelColours(), (std::array<std::uint8_t, 4>{0, 10, 12, 14}));
  machine.video().setCgaPalette(0x01, 0x01);
  EXPECT_EQ(machine.cga().pixelColours(), (std::array<std::uint8_t, 4>{0, 11, 13, 15}));
  machine.video().setCgaPalette(0x00, 0x01);
  EXPECT_EQ(machine.cga().pixelColours(), (std::array<std::uint8_t, 4>{1, 3, 5, 7})) << "blue background, dim";
  EXPECT_EQ(biosByte(machine, 0x66), 0x21);
}

TEST(VideoBiosCga, ReturnToTextModeShowsTextAgain) {
  Machine machine;
  machine.fitDisplayAdapter(DisplayAdapter::Cga);
  machine.video().setMode(0x06);
  EXPECT_TRUE(machine.cga().graphics());
  machine.video().setMode(0x03);
  EXPECT_FALSE(machine.cga().graphics());
  EXPECT_EQ(machine.memory().read16(0xB800, 0), 0x0720);
}

// Teletype output draws 8 x 8 glyphs at the cursor in the CGA graphics modes.
TEST(VideoBiosCga, TeletypeDrawsGlyphsAtTheCursorAndMovesOn) {
  const auto glyphRow = [](char c, int k) {
    return kRomFont8x8[static_cast<std::size_t>(c) * 8 + static_cast<std::size_t>(k)];
  };
  struct Case {
    std::uint8_t mode;
    std::uint8_t colour;
    int bytesPerGlyph;
  };
  for (const Case c : {Case{0x06, 1, 1}, Case{0x04, 2, 2}}) {
    Machine machine;
    machine.fitDisplayAdapter(DisplayAdapter::Cga);
    machine.video().setMode(c.mode);
    machine.video().setCursor(3, 2);
    for (const char ch : {'K', '\r', '\n', 'x'}) machine.video().writeTeletype(static_cast<std::uint8_t>(ch), c.colour);
    EXPECT_EQ(machine.video().cursorColumn(), 1);
    EXPECT_EQ(machine.video().cursorRow(), 3);
    for (int k = 0; k < 8; ++k) {
      const auto at = [&](int row, int column) {
        return machine.memory().read8(0xB800,
                                      static_cast<std::uint16_t>(cgaRowOffset(row * 8 + k) + column * c.bytesPerGlyph));
      };
      if (c.bytesPerGlyph == 1) {
        EXPECT_EQ(at(2, 3), glyphRow('K', k)) << k;
        EXPECT_EQ(at(3, 0), glyphRow('x', k)) << k;
      } else {
        // Colour 2 is the pair 10b for every set pixel: the high nibble of the glyph row
        // becomes the first byte.
        std::uint8_t expected = 0;
        for (int bit = 7; bit >= 4; --bit)
          expected = static_cast<std::uint8_t>(expected << 2 | (((glyphRow('K', k) >> bit) & 1) != 0 ? 2 : 0));
        EXPECT_EQ(at(2, 3), expected) << k;
      }
    }
  }
}

TEST(VideoBiosCga, TeletypeXorsWithBit7WrapsAtTheLastColumnAndScrollsAtTheBottom) {
  Machine machine;
  machine.fitDisplayAdapter(DisplayAdapter::Cga);
  machine.video().setMode(0x06);
  const auto byteAt = [&](int line, int column) {
    return machine.memory().read8(0xB800, static_cast<std::uint16_t>(cgaRowOffset(line) + column));
  };
  machine.video().setCursor(0, 0);
  machine.video().writeTeletype('#', 1);
  machine.video().setCursor(0, 0);
  machine.video().writeTeletype('#', 0x81);
  EXPECT_EQ(byteAt(1, 0), 0) << "the same glyph XORed away";
  machine.video().setCursor(79, 24);
  machine.video().writeTeletype('#', 1);
  // The last cell of the last row: the page moves up a row and the cursor starts the new one.
  EXPECT_EQ(machine.video().cursorColumn(), 0);
  EXPECT_EQ(machine.video().cursorRow(), 24);
  EXPECT_EQ(byteAt(23 * 8 + 1, 79), kRomFont8x8['#' * 8 + 1]);
  EXPECT_EQ(byteAt(24 * 8 + 1, 79), 0);
}

TEST(VideoBiosPlanar, ModesSetTheCrtcGeometryAndClearThePlanes) {
  struct Case {
    std::uint8_t mode;
    int lines;
  };
  for (const Case c : {Case{0x0E, 200}, Case{0x10, 350}, Case{0x12, 480}}) {
    Machine machine;
    machine.egaVga().setPlaneByte(2, 0xFFFF, 0x77);
    machine.egaVga().setCrtcRegister(0x0C, 0x11);
    machine.video().setMode(c.mode);
    const EgaVga& card = machine.egaVga();
    EXPECT_TRUE(card.graphics());
    EXPECT_EQ(card.displayLines(), c.lines) << int(c.mode);
    EXPECT_EQ(card.displayWidth(), 640);
    EXPECT_EQ(card.lineBytes(), 80);
    EXPECT_EQ(card.displayStart(), 0);
    EXPECT_EQ(card.planeByte(2, 0xFFFF), 0);
    EXPECT_EQ(card.graphicsRegister(0x05), 0) << "write mode 0 after a mode set";
    EXPECT_EQ(card.sequencerRegister(0x02), 0x0F);
  }
}

TEST(VideoBiosPlanar, PaletteAndDacServices) {
  Machine machine;
  machine.video().setMode(0x12);
  machine.video().setPaletteRegister(3, 0x2A);
  machine.video().setOverscan(0x3F);
  machine.video().setDacRegister(3, 10, 20, 30);
  EXPECT_EQ(machine.egaVga().attributeRegister(3), 0x2A);
  EXPECT_EQ(machine.egaVga().attributeRegister(0x11), 0x3F);
  std::uint8_t r = 0, g = 0, b = 0;
  machine.video().readDacRegister(3, r, g, b);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 30);
}

TEST(VideoBiosPlanar, VgaDacStartsWithTheMonitorColoursOfTheMode) {
  Machine machine;
  machine.video().setMode(0x0E);
  // In the 200-line mode colour byte 14h is bright red, not the 350-line dark red plus rgb.
  EXPECT_EQ(rgbOfDac(machine.egaVga().dacRegister(0x14)), 0xFF5555u);
  machine.video().setMode(0x10);
  EXPECT_EQ(rgbOfDac(machine.egaVga().dacRegister(0x14)), 0xAA5500u);
  EXPECT_EQ(machine.egaVga().attributeRegister(6), 0x14);
}

TEST(HerculesCard, GraphicsShowsOnlyWhenTheSwitchAllowsIt) {
  Machine machine;
  machine.fitDisplayAdapter(DisplayAdapter::Hercules);
  EXPECT_EQ(machine.hercules().modeControl(), 0x28) << "mode 7 leaves text on";
  machine.out(0x3B8, 0x0A);
  EXPECT_FALSE(machine.hercules().graphicsShown());
  machine.out(0x3BF, 0x01);
  machine.out(0x3B8, 0x8A);
  EXPECT_TRUE(machine.hercules().graphicsShown());
  EXPECT_EQ(machine.hercules().graphicsSegment(), 0xB000) << "page 1 not allowed";
  machine.out(0x3BF, 0x03);
  EXPECT_EQ(machine.hercules().graphicsSegment(), 0xB800);
  machine.out(0x3B4, 0x01);
  machine.out(0x3B5, 0x2D);
  EXPECT_EQ(machine.in(0x3B5), 0x2D);
  EXPECT_EQ(machine.hercules().crtcRegister(1), 0x2D);
}

}  // namespace
}  // namespace korva::platform
