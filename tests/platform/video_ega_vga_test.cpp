#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/pc/ega_vga.h"

namespace korva::platform {
namespace {

// A VGA-fitted machine, reached only through ports and the A000h window as a program would.
class EgaVgaPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.fitDisplayAdapter(DisplayAdapter::Vga);
    sequencer(0x02, 0x0F);  // text mode leaves only planes 0 and 1 enabled
  }
  void graphics(std::uint8_t index, std::uint8_t value) {
    machine.out(0x3CE, index);
    machine.out(0x3CF, value);
  }
  void sequencer(std::uint8_t index, std::uint8_t value) {
    machine.out(0x3C4, index);
    machine.out(0x3C5, value);
  }
  std::uint8_t plane(int p, std::uint16_t offset) const { return machine.egaVga().planeByte(p, offset); }
  void fillPlanes(std::uint16_t offset, std::array<std::uint8_t, 4> bytes) {
    for (int p = 0; p < 4; ++p) machine.egaVga().setPlaneByte(p, offset, bytes[static_cast<std::size_t>(p)]);
  }

  Machine machine;
};

TEST_F(EgaVgaPorts, WriteModeTwoGivesTheMaskedPixelsTheColourInAllPlanes) {
  fillPlanes(100, {0xFF, 0x00, 0xF0, 0x0F});
  graphics(0x05, 0x02);
  graphics(0x08, 0x24);  // pixels 2 and 5
  machine.peek(0xA000, 100);
  machine.poke(0xA000, 100, 0x0A);  // colour 1010b: planes 1 and 3 on, 0 and 2 off
  EXPECT_EQ(plane(0, 100), 0xDB);
  EXPECT_EQ(plane(1, 100), 0x24);
  EXPECT_EQ(plane(2, 100), 0xD0);
  EXPECT_EQ(plane(3, 100), 0x2F);
  EXPECT_EQ(machine.egaVga().screenPixel(160 + 2, 1), 0x0A);
  EXPECT_EQ(machine.egaVga().screenPixel(160 + 3, 1), 0x05);
}

TEST_F(EgaVgaPorts, TheLatchesComeFromTheLastReadNotTheWrittenByte) {
  fillPlanes(0, {0xAA, 0xAA, 0xAA, 0xAA});
  fillPlanes(1, {0x00, 0x00, 0x00, 0x00});
  graphics(0x05, 0x02);
  graphics(0x08, 0x0F);
  machine.peek(0xA000, 0);        // latches hold offset 0
  machine.poke(0xA000, 1, 0x00);  // the unmasked bits of offset 1 take the latched pattern
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 1), 0xA0) << p;
}

TEST_F(EgaVgaPorts, XorFunctionInvertsAndTwiceRestores) {
  fillPlanes(7, {0x80, 0x00, 0x80, 0x00});  // pixel 0 colour 5
  graphics(0x05, 0x02);
  graphics(0x03, 0x18);
  graphics(0x08, 0x80);
  for (int round = 0; round < 2; ++round) {
    machine.peek(0xA000, 7);
    machine.poke(0xA000, 7, 0xFF);
    EXPECT_EQ(machine.egaVga().screenPixel(56, 0), round == 0 ? 0x0A : 0x05);
  }
}

TEST_F(EgaVgaPorts, WriteModeZeroHonoursMapMaskSetResetAndRotate) {
  graphics(0x05, 0x00);
  graphics(0x08, 0xFF);
  sequencer(0x02, 0x05);  // planes 0 and 2 only
  machine.poke(0xA000, 3, 0x3C);
  EXPECT_EQ(plane(0, 3), 0x3C);
  EXPECT_EQ(plane(1, 3), 0x00);
  EXPECT_EQ(plane(2, 3), 0x3C);

  sequencer(0x02, 0x0F);
  graphics(0x00, 0x02);  // set/reset: plane 1 all ones
  graphics(0x01, 0x02);  // enabled for plane 1 only
  graphics(0x03, 0x04);  // rotate right by 4
  machine.poke(0xA000, 4, 0x12);
  EXPECT_EQ(plane(0, 4), 0x21);
  EXPECT_EQ(plane(1, 4), 0xFF);
}

// A plain byte copy (mode 0, all bits, no function) and the writes that only look like one.
TEST_F(EgaVgaPorts, WriteModeZeroTakesTheBitMaskAndTheFunctionIntoAccount) {
  fillPlanes(5, {0xF0, 0xF0, 0xF0, 0xF0});
  graphics(0x05, 0x00);
  graphics(0x08, 0x0F);  // only the right four pixels take the data
  machine.peek(0xA000, 5);
  machine.poke(0xA000, 5, 0x5A);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 5), 0xFA) << p;
  graphics(0x08, 0xFF);
  graphics(0x03, 0x08);  // AND with the latches
  machine.peek(0xA000, 5);
  machine.poke(0xA000, 5, 0x0F);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 5), 0x0A) << p;
  graphics(0x03, 0x00);
  machine.poke(0xA000, 5, 0x66);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 5), 0x66) << p;
}

TEST_F(EgaVgaPorts, ReadMapSelectChoosesThePlaneRead) {
  fillPlanes(9, {0x11, 0x22, 0x33, 0x44});
  for (std::uint8_t p = 0; p < 4; ++p) {
    graphics(0x04, p);
    EXPECT_EQ(machine.peek(0xA000, 9), 0x11 * (p + 1));
  }
}

TEST_F(EgaVgaPorts, CrtcStartAddressAndAttributeAndDacThroughPorts) {
  machine.out(0x3D4, 0x0C);
  machine.out(0x3D5, 0x12);
  machine.out(0x3D4, 0x0D);
  machine.out(0x3D5, 0x34);
  EXPECT_EQ(machine.egaVga().displayStart(), 0x1234);

  machine.in(0x3DA);  // resets the flip-flop to the index
  machine.out(0x3C0, 0x05);
  machine.out(0x3C0, 0x3A);
  machine.out(0x3C0, 0x11);
  machine.out(0x3C0, 0x01);
  EXPECT_EQ(machine.egaVga().attributeRegister(5), 0x3A);
  EXPECT_EQ(machine.egaVga().attributeRegister(0x11), 0x01);

  machine.out(0x3C8, 200);
  for (int v : {0x41, 0x02, 0x03, 0x04, 0x05, 0x06}) machine.out(0x3C9, static_cast<std::uint8_t>(v));
  EXPECT_EQ(machine.egaVga().dacRegister(200), (DacColour{0x01, 0x02, 0x03})) << "components are six bits";
  EXPECT_EQ(machine.egaVga().dacRegister(201), (DacColour{0x04, 0x05, 0x06}));
  machine.out(0x3C7, 201);
  EXPECT_EQ(machine.in(0x3C9), 0x04);
  EXPECT_EQ(machine.in(0x3C9), 0x05);
  EXPECT_EQ(machine.in(0x3C9), 0x06);
}

TEST(EgaVgaFitting, OnlyTheFittedPlanarCardOwnsTheWindowAndPorts) {
  Machine machine;
  machine.fitDisplayAdapter(DisplayAdapter::Cga);
  machine.poke(0xA000, 0, 0x5A);
  EXPECT_EQ(machine.memory().read8(0xA000, 0), 0x5A) << "plain memory without a planar card";
  EXPECT_EQ(machine.egaVga().planeByte(0, 0), 0x00);
  machine.out(0x3CE, 0x08);
  EXPECT_EQ(machine.in(0x3CE), 0xFF);

  machine.fitDisplayAdapter(DisplayAdapter::Ega);
  EXPECT_FALSE(machine.egaVga().vga());
  machine.poke(0xA000, 0, 0xFF);
  EXPECT_EQ(machine.egaVga().planeByte(0, 0), 0xFF);
  const DacColour before = machine.egaVga().dacRegister(1);
  machine.out(0x3C8, 1);
  for (int i = 0; i < 3; ++i) machine.out(0x3C9, 9);
  EXPECT_EQ(machine.egaVga().dacRegister(1), before) << "an EGA has no DAC";
}

TEST(EgaColours, MonitorReadingOfColourBytes) {
  struct Case {
    std::uint8_t colour;
    bool lines200;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {0x3F, false, 0xFFFFFF}, {0x07, false, 0xAAAAAA}, {0x38, false, 0x555555}, {0x14, false, 0xAA5500},
      {0x17, true, 0xFFFFFF},  {0x07, true, 0xAAAAAA},  {0x10, true, 0x555555},  {0x06, true, 0xAA5500},
      {0x01, true, 0x0000AA},  {0x08, true, 0x000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rgbOfDac(egaColourAsDac(c.colour, c.lines200)), c.rgb) << int(c.colour) << " " << c.lines200;
  }
}

// A string move into the planes stores what the same bytes written one by one would, in the
// plain write mode the fast path takes and in the modes it must leave to the general path.
TEST(EgaVgaMemory, ABlockMoveIsTheSameAsItsBytesOneByOne) {
  struct Case {
    const char* what;
    std::uint8_t writeMode;
    std::uint8_t bitMask;
    std::uint8_t mapMask;
    std::uint16_t offset;
  };
  for (const Case& c :
       {Case{"plain, two planes", 0, 0xFF, 0x05, 100}, Case{"bit mask", 0, 0x3C, 0x0F, 100},
        Case{"write mode 2", 2, 0xFF, 0x0F, 100}, Case{"past the window's end", 0, 0xFF, 0x0F, 0xFFF0}}) {
    std::vector<std::uint8_t> bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
    Machine byBlock;
    Machine byByte;
    for (Machine* m : {&byBlock, &byByte}) {
      m->video().setMode(0x12);
      for (std::uint16_t i = 0; i < 200; ++i) m->poke(0xA000, static_cast<std::uint16_t>(c.offset + i), 0x99);
      m->out(0x3CE, 0x05);
      m->out(0x3CF, c.writeMode);
      m->out(0x3CE, 0x08);
      m->out(0x3CF, c.bitMask);
      m->out(0x3C4, 0x02);
      m->out(0x3C5, c.mapMask);
      m->peek(0xA000, c.offset);  // the latches: what the bit mask keeps
    }
    byBlock.pokeBlock(0xA000, c.offset, bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      byByte.poke(0xA000, static_cast<std::uint16_t>(c.offset + i), bytes[i]);
    for (int plane = 0; plane < 4; ++plane) {
      for (std::uint32_t i = 0; i < 80; ++i) {
        const std::uint32_t at = (c.offset + i) % 0x10000;
        ASSERT_EQ(byBlock.egaVga().planeByte(plane, at), byByte.egaVga().planeByte(plane, at))
            << c.what << " plane " << plane << " byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace korva::platform
