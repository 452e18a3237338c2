/*
 * Drives an emulated Machine through its mode calls, card registers, display memory and I/O ports,
 * then checks the RGB Frame that presentScreen builds from that state. The planar cases use the
 * machine's default adapter or a fitted EGA, while the CGA and Hercules cases fit their adapter
 * first. Expected colours are mostly literals, but one case derives them pixel by pixel from the
 * card's own accessors. The CGA and Hercules cases also check the text descriptions of the same
 * screen.
 */
#include <gtest/gtest.h>

#include "platform/video/presenter.h"

namespace korva::platform {
namespace {

TEST(PresentPlanar, DisplayStartPansIntoTheNextLineAndPaletteAndDacApply) {
  Machine machine;
  machine.video().setMode(kModeVga480);
  EgaVga& card = machine.egaVga();
  card.setPlaneByte(0, 80, 0x80);  // line 1, pixel 0: colour 1
  card.setPlaneByte(1, 81, 0x80);  // line 1, pixel 8: colour 2
  machine.video().setPaletteRegister(1, 0x21);
  machine.video().setPaletteRegister(2, 0x22);
  machine.video().setDacRegister(0x21, 63, 0, 0);
  machine.video().setDacRegister(0x22, 0, 0, 63);
  card.setCrtcRegister(0x0D, 1);  // start one byte on: an 8-pixel pan
  const Frame frame = presentScreen(machine, true);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(frame.at(632, 0), 0xFF0000u) << "the first byte of line 1 at the right edge";
  EXPECT_EQ(frame.at(0, 1), 0x0000FFu);
  EXPECT_EQ(frame.at(1, 1), 0x000000u);
}

// Every pixel of the frame is the one the card scans out, through its palette and DAC, also
// where the display start lies so near the planes' end that the lines wrap to their start.
TEST(PresentPlanar, EveryPixelIsTheCardsScreenPixel) {
  Machine machine;
  machine.video().setMode(kModeVga480);
  EgaVga& card = machine.egaVga();
  std::uint32_t seed = 12345;
  for (int plane = 0; plane < 4; ++plane) {
    for (std::uint32_t offset = 0; offset < kPlaneBytes; ++offset) {
      // The fixed seed and wrapping unsigned arithmetic give the same plane contents on every run.
      seed = seed * 1103515245u + 12345u;
      card.setPlaneByte(plane, offset, static_cast<std::uint8_t>(seed >> 16));
    }
  }
  for (std::uint8_t i = 0; i < 16; ++i) {
    // Palette values differ from the colour numbers, so a lookup that skipped the palette would
    // reach the wrong DAC entry.
    machine.video().setPaletteRegister(i, static_cast<std::uint8_t>(0x30 + i));
    machine.video().setDacRegister(static_cast<std::uint8_t>(0x30 + i), static_cast<std::uint8_t>(i * 4),
                                   static_cast<std::uint8_t>(63 - i), static_cast<std::uint8_t>(i));
  }
  card.setCrtcRegister(0x0C, 0xFE);  // start at FE07h: line 7 on runs past the planes' end
  card.setCrtcRegister(0x0D, 0x07);
  const Frame frame = presentScreen(machine, true);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint8_t index = card.screenPixel(x, y);
      const std::uint32_t expected = rgbOfDac(card.dacRegister(card.attributeRegister(index)));
      // The count rises only on a mismatch, and only the first three are printed, so a broken
      // frame does not flood the log.
      if (frame.at(x, y) != expected && ++wrong <= 3) ADD_FAILURE() << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PresentPlanar, EgaShowsColourBytesByItsLineMode) {
  Machine machine;
  machine.fitDisplayAdapter(DisplayAdapter::Ega);
  // The same palette value 14h reads as intensity plus red in the 200-line mode, but as full red
  // plus one-third green in the 350-line mode.
  for (const auto& [mode, height, rgb] :
       {std::tuple{kModeEga200, 400, 0xFF5555u}, std::tuple{kModeEga350, 350, 0xAA5500u}}) {
    machine.video().setMode(mode);
    machine.egaVga().setPlaneByte(0, 0, 0x80);
    machine.video().setPaletteRegister(1, 0x14);
    const Frame frame = presentScreen(machine, true);
    EXPECT_EQ(frame.height, height);
    EXPECT_EQ(frame.at(0, 0), rgb) << int(mode);
    if (mode == kModeEga200) {
      EXPECT_EQ(frame.at(0, 1), rgb) << "each line shown twice";
    }
  }
}

TEST(PresentCga, FourColourPixelsAndInterleavedLines) {
  Machine machine;
  machine.fitDisplayAdapter(DisplayAdapter::Cga);
  machine.video().setMode(kModeCga320Mono);
  machine.video().setCgaPalette(0x01, 0x01);
  machine.video().setCgaPalette(0x00, 0x10);
  // Offset 2000h starts the bank of odd lines. Pixels are doubled both ways, so value 1 covers x 2
  // to 3 on frame rows 2 and 3.
  machine.memory().write8(0xB800, 0x2000, 0x1B);  // screen line 1: values 0 1 2 3
  const Frame frame = presentScreen(machine, true);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 400);
  EXPECT_EQ(frame.at(0, 2), 0x000000u);
  EXPECT_EQ(frame.at(2, 2), 0x55FFFFu);
  EXPECT_EQ(frame.at(5, 3), 0xFF55FFu);
  EXPECT_EQ(frame.at(7, 3), 0xFFFFFFu);
  EXPECT_EQ(frame.at(7, 1), 0x000000u);
  EXPECT_EQ(textSnapshot(machine), "graphics mode 05h 320x200x4\n");
}

TEST(PresentHercules, TheModeControlRegisterDecidesTextOrGraphics) {
  Machine machine;
  machine.fitDisplayAdapter(DisplayAdapter::Hercules);
  // Lines interleave over four 2000h banks: 345 = 4 * 86 + 1 gives bank 1, row 86. Bit 0 of byte
  // 89 is pixel 89 * 8 + 7 = 719.
  machine.memory().write8(0xB000, 0x2000 + 90 * 86 + 89, 0x01);  // line 345, pixel 719
  EXPECT_EQ(describeScreen(machine), "text");
  machine.out(0x3BF, 0x01);
  // Bit 1 selects graphics and bit 3 turns the video on, so 02h leaves the screen dark and 0Ah
  // shows it.
  machine.out(0x3B8, 0x02);
  EXPECT_EQ(describeScreen(machine), "display off");
  machine.out(0x3B8, 0x0A);
  const Frame frame = presentScreen(machine, true);
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 348);
  EXPECT_EQ(frame.at(719, 345), 0xFFFFFFu);
  EXPECT_EQ(frame.at(718, 345), 0x000000u);
  EXPECT_EQ(textSnapshot(machine), "graphics Hercules 720x348x2\n");
  // 28h keeps the video bit but clears the graphics bit, which brings back the 640-pixel text
  // frame.
  machine.out(0x3B8, 0x28);
  EXPECT_EQ(presentScreen(machine, true).width, 640);
}

}  // namespace
}  // namespace korva::platform
