#include "display/renderers.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "display/video_layer.h"
#include "support/picture_fill.h"

namespace korva::display {
namespace {

using platform::DisplayAdapter;
using platform::Machine;

using test::fillLine;
void fillPicture(files::MemoryImage& image, int level) {
  for (int line = 0; line < files::kImageLines; ++line) fillLine(image, line, level);
}

std::uint8_t cgaByte(const Machine& m, int y, int column) {
  return m.memory().read8(y % 2 == 0 ? 0xB800 : 0xBA00, static_cast<std::uint16_t>(80 * (y / 2) + column));
}
std::uint8_t herculesByte(const Machine& m, int y, int column) {
  return m.memory().read8(0xB000, static_cast<std::uint16_t>(0x2000 * (y % 4) + 90 * (y / 4) + column));
}

// A machine with the adapter in its picture mode and a picture to draw.
struct Bench {
  explicit Bench(DisplayAdapter adapter) {
    machine.fitDisplayAdapter(adapter);
    if (adapter == DisplayAdapter::Hercules) setHerculesGraphics(machine);
    if (adapter == DisplayAdapter::Cga) setCgaTwoColourMode(machine);
    if (adapter == DisplayAdapter::Vga) setEgaVgaMode(machine, 0x12);
  }
  Machine machine;
  std::unique_ptr<files::MemoryImage> image = std::make_unique<files::MemoryImage>();
};

TEST(Dither, LevelsZeroEightAndFifteenOnBothTwoColourScreens) {
  struct Case {
    int level;
    int shift;
    int litPerByte;
  };
  const Case cases[] = {{0, 0, 0}, {8, 0, 4}, {15, 0, 8}, {7, 1, 4}, {0, 15, 8}, {15, -15, 0}};
  for (const Case& c : cases) {
    Bench cga(DisplayAdapter::Cga);
    fillPicture(*cga.image, c.level);
    drawCgaDither(cga.machine, *cga.image, kCgaFullScreen, {static_cast<std::int16_t>(c.shift), false});
    Bench herc(DisplayAdapter::Hercules);
    fillPicture(*herc.image, c.level);
    drawHerculesDither(herc.machine, *herc.image, kHerculesFullScreen, {static_cast<std::int16_t>(c.shift), false});
    for (int y : {0, 1, 7, 199}) {
      for (int column : {0, 41, 79}) {
        EXPECT_EQ(std::popcount(cgaByte(cga.machine, y, column)), c.litPerByte) << c.level << " cga " << y;
      }
    }
    for (int y : {0, 3, 200, 347}) {
      EXPECT_EQ(std::popcount(herculesByte(herc.machine, y, 5)), c.litPerByte) << c.level << " herc " << y;
      EXPECT_EQ(std::popcount(herculesByte(herc.machine, y, 84)), c.litPerByte) << c.level << " herc " << y;
    }
  }
}

TEST(Dither, PhaseMovesTenStepsALineAndAStripMatchesTheFullDraw) {
  Bench herc(DisplayAdapter::Hercules);
  fillPicture(*herc.image, 8);
  drawHerculesDither(herc.machine, *herc.image, kHerculesFullScreen, {});
  // Line 0 thresholds 0,2,..,14: level 8 lights the first four pixels; line 1 starts at 10.
  EXPECT_EQ(herculesByte(herc.machine, 0, 5), 0xF0);
  EXPECT_EQ(herculesByte(herc.machine, 1, 5), 0x1E);
  const std::uint8_t full = herculesByte(herc.machine, 5, 40);
  for (std::uint16_t c = 0; c < 0x8000; ++c) herc.machine.memory().write8(0xB000, c, 0);
  drawHerculesDither(herc.machine, *herc.image, {140, 0, 140, 0, 348, 8}, {});
  EXPECT_EQ(herculesByte(herc.machine, 5, 40), full);
}

TEST(Threshold, LevelsAboveThirteenMinusShiftAreWhite) {
  for (int shift : {0, 2, -2}) {
    for (int level = 0; level < 16; ++level) {
      Bench cga(DisplayAdapter::Cga);
      fillPicture(*cga.image, level);
      drawCgaChart(cga.machine, *cga.image, {0, 0, 0, 0, 4, 320}, {static_cast<std::int16_t>(shift), false});
      Bench herc(DisplayAdapter::Hercules);
      fillPicture(*herc.image, level);
      drawHerculesChart(herc.machine, *herc.image, {0, 0, 0, 0, 4, 320}, {static_cast<std::int16_t>(shift), false});
      const std::uint8_t expected = level > 13 - shift ? 0xFF : 0x00;
      EXPECT_EQ(cgaByte(cga.machine, 3, 10), expected) << level << " shift " << shift;
      EXPECT_EQ(herculesByte(herc.machine, 3, 10), expected) << level << " shift " << shift;
    }
  }
}

TEST(Strips, FourColumnsAtByte316FillTheLastScreenByte) {
  Bench cga(DisplayAdapter::Cga);
  fillPicture(*cga.image, 15);
  drawCgaChart(cga.machine, *cga.image, {316, 0, 316, 0, 200, 4}, {});
  Bench herc(DisplayAdapter::Hercules);
  fillPicture(*herc.image, 15);
  drawHerculesChart(herc.machine, *herc.image, {316, 0, 316, 0, 348, 4}, {});
  for (int y : {0, 1, 199}) {
    EXPECT_EQ(cgaByte(cga.machine, y, 79), 0xFF) << y;
    EXPECT_EQ(cgaByte(cga.machine, y, 78), 0x00) << y;
  }
  for (int y : {0, 1, 2, 3, 347}) {
    EXPECT_EQ(herculesByte(herc.machine, y, 84), 0xFF) << y;
    EXPECT_EQ(herculesByte(herc.machine, y, 83), 0x00) << y;
    EXPECT_EQ(herculesByte(herc.machine, y, 85), 0x00) << y;
  }
}

TEST(CgaLineMapping, FullScreenCoversFourHundredLinesOrTwoHundredInvertedOnLcd) {
  struct Case {
    bool lcd;
    int firstLine;
    int lastShown;  // lines after it stay off the screen
  };
  for (const Case c : {Case{false, 0, 399}, Case{false, 400, 799}, Case{true, 0, 199}, Case{true, 100, 299}}) {
    Bench cga(DisplayAdapter::Cga);
    fillPicture(*cga.image, 0);
    fillLine(*cga.image, c.lastShown - (c.lcd ? 0 : 1), 15);  // dithered renderers show the even line
    if (c.lastShown < 799) fillLine(*cga.image, c.lastShown + 1, 15);
    drawCgaDither(cga.machine, *cga.image, {0, static_cast<std::uint16_t>(c.firstLine), 0, 0, 200, 320}, {0, c.lcd});
    const std::uint8_t lit = c.lcd ? 0x00 : 0xFF;  // an LCD shows dark pixels lit
    EXPECT_EQ(cgaByte(cga.machine, 199, 0), lit) << c.firstLine << " lcd " << c.lcd;
    EXPECT_EQ(cgaByte(cga.machine, 198, 0), static_cast<std::uint8_t>(~lit)) << c.firstLine << " lcd " << c.lcd;
  }
}

TEST(CgaChart, AnEvenAndOddPairShareALineAndBlackWins) {
  Bench cga(DisplayAdapter::Cga);
  fillPicture(*cga.image, 15);
  fillLine(*cga.image, 5, 0);   // pairs with line 4 on screen line 2
  fillLine(*cga.image, 10, 0);  // pairs with line 11 on screen line 5
  drawCgaChart(cga.machine, *cga.image, kCgaFullScreen, {});
  EXPECT_EQ(cgaByte(cga.machine, 1, 0), 0xFF);
  EXPECT_EQ(cgaByte(cga.machine, 2, 0), 0x00);
  EXPECT_EQ(cgaByte(cga.machine, 5, 0), 0x00);
  EXPECT_EQ(cgaByte(cga.machine, 6, 0), 0xFF);

  // On a Backlit LCD each picture line has its own screen line, inverted.
  drawCgaChart(cga.machine, *cga.image, kCgaFullScreen, {0, true});
  EXPECT_EQ(cgaByte(cga.machine, 4, 0), 0x00);
  EXPECT_EQ(cgaByte(cga.machine, 5, 0), 0xFF);
}

TEST(CgaColour, OddPixelOfEachPairInTwoBits) {
  Bench cga(DisplayAdapter::Cga);
  setCgaFourColourMode(cga.machine);
  for (int b = 0; b < 320; ++b)
    cga.image->line(0)[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(0xF0 | (b % 16));
  drawCgaColour(cga.machine, *cga.image, {0, 0, 0, 0, 1, 8}, {}, 1);
  // Low nibbles 0, 1, 2, 3 then 4..7: two-bit values 0 0 0 0, then 1 1 1 1.
  EXPECT_EQ(cgaByte(cga.machine, 0, 0), 0x00);
  EXPECT_EQ(cgaByte(cga.machine, 0, 1), 0x55);
  EXPECT_EQ(cga.machine.cga().colourSelect() & 0x30, 0x10) << "palette 0 bright";
  drawCgaColour(cga.machine, *cga.image, {0, 0, 0, 0, 1, 8}, {4, true}, 2);
  EXPECT_EQ(cgaByte(cga.machine, 0, 0), static_cast<std::uint8_t>(~0x55));
  EXPECT_EQ(cgaByte(cga.machine, 0, 1), static_cast<std::uint8_t>(~0xAA));
}

TEST(FullScreenDraws, StopAfterTheLineInHandWhenAKeyWaits) {
  Bench herc(DisplayAdapter::Hercules);
  fillPicture(*herc.image, 15);
  herc.machine.keyboard().pushKeystroke({'x', 0x2D});
  EXPECT_FALSE(drawHerculesChart(herc.machine, *herc.image, kHerculesFullScreen, {}));
  EXPECT_EQ(herculesByte(herc.machine, 0, 5), 0xFF);
  EXPECT_EQ(herculesByte(herc.machine, 1, 5), 0x00);
  EXPECT_TRUE(herc.machine.keyWaiting()) << "the key is left for the caller";

  Bench cga(DisplayAdapter::Cga);
  fillPicture(*cga.image, 15);
  cga.machine.keyboard().pushKeystroke({'x', 0x2D});
  EXPECT_FALSE(drawCgaChart(cga.machine, *cga.image, kCgaFullScreen, {}));
  EXPECT_EQ(cgaByte(cga.machine, 0, 0), 0xFF);
  EXPECT_EQ(cgaByte(cga.machine, 1, 0), 0x00);
  // A strip finishes whatever waits.
  EXPECT_TRUE(drawCgaChart(cga.machine, *cga.image, {0, 0, 0, 0, 200, 316}, {}));
  EXPECT_EQ(cgaByte(cga.machine, 199, 0), 0xFF);
}

TEST(EgaVgaPicture, RowRangesAndOwnLineNumbers) {
  struct Case {
    std::uint16_t firstLine;
    std::uint16_t lastLine;
    std::uint16_t displayLines;
    int firstDrawn;
    int lastDrawn;
  };
  const Case cases[] = {
      {0, 100, 480, 0, 483},
      {0, 799, 480, 0, 799},
      {0, 0, 350, 0, 355},
      {402, 500, 200, 400, 507},
  };
  for (const Case& c : cases) {
    Bench vga(DisplayAdapter::Vga);
    for (int line = 0; line < files::kImageLines; ++line) {
      for (auto& b : vga.image->line(line)) b = static_cast<std::uint8_t>(((line % 15 + 1) << 4) | 0x0F);
    }
    drawEgaVgaPicture(vga.machine, *vga.image, c.firstLine, c.lastLine, c.displayLines);
    const platform::EgaVga& card = vga.machine.egaVga();
    auto pixel = [&](int x, int line) {
      std::uint8_t index = 0;
      const auto offset = static_cast<std::uint32_t>(80 * line + x / 8);
      for (int p = 0; p < 4; ++p)
        index = static_cast<std::uint8_t>(index | (((card.planeByte(p, offset) >> (7 - x % 8)) & 1) << p));
      return index;
    };
    for (int line : {c.firstDrawn, c.lastDrawn}) {
      EXPECT_EQ(pixel(0, line), line % 15 + 1) << c.firstLine << " line " << line;
      EXPECT_EQ(pixel(639, line), 0x0F) << c.firstLine << " line " << line;
    }
    if (c.firstDrawn > 0) {
      EXPECT_EQ(pixel(0, c.firstDrawn - 1), 0) << c.firstLine;
    }
    if (c.lastDrawn < 799) {
      EXPECT_EQ(pixel(0, c.lastDrawn + 1), 0) << c.firstLine;
    }
  }
}

TEST(GrayBar, SixteenBlocksThenTakesTheKey) {
  Bench vga(DisplayAdapter::Vga);
  vga.machine.keyboard().pushKeystroke({' ', 0x39});
  drawGrayBar(vga.machine, 10);
  const platform::EgaVga& card = vga.machine.egaVga();
  EXPECT_EQ(card.screenPixel(35, 10), 0);
  EXPECT_EQ(card.screenPixel(36 + 32 * 5, 10), 5);
  EXPECT_EQ(card.screenPixel(547, 25), 15);
  EXPECT_EQ(card.screenPixel(548, 25), 0);
  EXPECT_EQ(card.screenPixel(547, 26), 0);
  EXPECT_FALSE(vga.machine.keyWaiting());
}

}  // namespace
}  // namespace korva::display
