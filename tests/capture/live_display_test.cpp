// The live display of each capture member, driven sample by sample: where a picture line
// lands on the screen, which pixels light, how the lines that share a screen row combine,
// and the scrolling of the planar screen.
#include "capture/live_display.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "display/video_layer.h"
#include "support/program_rig.h"

namespace korva::capture {
namespace {

using platform::Machine;

struct DisplayRig : test::ProgramRig {
  explicit DisplayRig(config::AdapterKind adapter, config::DisplayType type = config::DisplayType::Cga) {
    configuration.settings.adapterKind = adapter;
    configuration.settings.displayType = type;
    switch (adapter) {
      case config::AdapterKind::Cga: machine.fitDisplayAdapter(platform::DisplayAdapter::Cga); break;
      case config::AdapterKind::Hercules: machine.fitDisplayAdapter(platform::DisplayAdapter::Hercules); break;
      case config::AdapterKind::Ega: machine.fitDisplayAdapter(platform::DisplayAdapter::Ega); break;
      case config::AdapterKind::Vga: machine.fitDisplayAdapter(platform::DisplayAdapter::Vga); break;
    }
  }
  // One pass of line j whose sample k has the level levelAt(k).
  void pass(LiveDisplay& display, PassKind kind, int j, const std::function<std::uint8_t(int)>& levelAt) {
    for (int k = 0; k < 640; ++k) display.showSample(kind, j, k, levelAt(k));
    display.endPass();
  }
  void line(LiveDisplay& display, int j, std::uint8_t level) {
    pass(display, PassKind::First, j, [level](int) { return level; });
    display.endLine(j);
  }
};

std::uint8_t planarColour(const Machine& machine, int x, int y) {
  const auto offset = static_cast<std::uint32_t>(80 * y + x / 8);
  const int bit = 7 - x % 8;
  std::uint8_t colour = 0;
  for (int plane = 0; plane < 4; ++plane) {
    colour = static_cast<std::uint8_t>(colour | (((machine.egaVga().planeByte(plane, offset) >> bit) & 1) << plane));
  }
  return colour;
}

TEST(LiveDisplayEgaVga, EachSampleIsItsLevelAndTheScreenFollowsTheNewestLine) {
  DisplayRig rig(config::AdapterKind::Vga);
  rig.configuration.displayLines = 480;
  display::setEgaVgaMode(rig.machine, 0x12);
  auto display = makeLiveDisplay(CaptureMember::EgaVga, rig.machine, rig.configuration);
  display->restart();
  rig.pass(*display, PassKind::First, 5, [](int k) { return static_cast<std::uint8_t>(k % 16); });
  EXPECT_EQ(planarColour(rig.machine, 13, 5), 13);
  EXPECT_EQ(planarColour(rig.machine, 639, 5), 15);
  // A later pass of the same line draws over it.
  rig.pass(*display, PassKind::Final, 5, [](int) { return std::uint8_t{6}; });
  EXPECT_EQ(planarColour(rig.machine, 13, 5), 6);
  EXPECT_EQ(planarColour(rig.machine, 12, 4), 0);

  struct Step {
    int line;
    std::uint16_t start;  // the CRTC start address after the line
  };
  for (const Step s : {Step{479, 0}, Step{480, 80 * 1}, Step{600, 80 * 121}, Step{799, 80 * 320}}) {
    display->endLine(s.line);
    EXPECT_EQ(rig.machine.egaVga().displayStart(), s.start) << s.line;
  }
  // A restart (T after a full picture) shows video line 0 at the top at once.
  display->restart();
  EXPECT_EQ(rig.machine.egaVga().displayStart(), 0);
}

TEST(LiveDisplayEgaVga, The200LineScreenScrollsAfterLine200) {
  DisplayRig rig(config::AdapterKind::Ega);
  rig.configuration.displayLines = 200;
  display::setEgaVgaMode(rig.machine, 0x0E);
  auto display = makeLiveDisplay(CaptureMember::EgaVga, rig.machine, rig.configuration);
  display->restart();
  display->endLine(199);
  EXPECT_EQ(rig.machine.egaVga().displayStart(), 0);
  display->endLine(200);
  EXPECT_EQ(rig.machine.egaVga().displayStart(), 80);
  display->rewind();
  EXPECT_EQ(rig.machine.egaVga().displayStart(), 0);
}

std::uint8_t herculesByte(Machine& machine, int row, int byte) {
  return machine.peek(platform::kHerculesPage0Segment,
                      static_cast<std::uint16_t>(platform::herculesRowOffset(row) + 5 + byte));
}
std::uint8_t cgaByte(Machine& machine, int row, int byte) {
  return machine.peek(platform::kCgaSegment, static_cast<std::uint16_t>(platform::cgaRowOffset(row) + byte));
}

TEST(LiveDisplayHercules, LinesShareRowsAndTheChartCombinesThem) {
  struct Placement {
    int line;
    int row;
  };
  for (const Placement p : {Placement{0, 0}, Placement{1, 0}, Placement{2, 0}, Placement{3, 1}, Placement{799, 346}}) {
    EXPECT_EQ(herculesRowOfLine(p.line), p.row) << p.line;
  }
  DisplayRig rig(config::AdapterKind::Hercules);
  display::setHerculesGraphics(rig.machine);
  auto display = makeLiveDisplay(CaptureMember::HerculesChart, rig.machine, rig.configuration);
  display->restart();
  rig.line(*display, 0, 15);  // stores white
  EXPECT_EQ(herculesByte(rig.machine, 0, 0), 0xFF);
  EXPECT_EQ(rig.machine.peek(platform::kHerculesPage0Segment, 4), 0x00);  // the left margin stays
  // Line 1 shares row 0 and is dark in pixel 0: the row goes dark there.
  rig.pass(*display, PassKind::First, 1, [](int k) { return k == 0 ? std::uint8_t{0} : std::uint8_t{14}; });
  display->endLine(1);
  EXPECT_EQ(herculesByte(rig.machine, 0, 0), 0x7F);
  // Line 2 is white but only combines; line 3 starts row 1 and stores.
  rig.line(*display, 2, 15);
  EXPECT_EQ(herculesByte(rig.machine, 0, 0), 0x7F);
  rig.line(*display, 3, 15);
  EXPECT_EQ(herculesByte(rig.machine, 1, 0), 0xFF);
  // Lines 798 and 799 make the last row.
  rig.line(*display, 798, 15);
  rig.line(*display, 799, 14);
  EXPECT_EQ(herculesByte(rig.machine, 346, 79), 0xFF);
  EXPECT_EQ(herculesByte(rig.machine, 347, 79), 0x00);
}

// Level 15 lights every pixel, level 0 none, level 8 four of every eight; each line starts
// the thresholds one step further on.
TEST(LiveDisplayDither, LevelsLightTheirShareOfPixels) {
  struct Case {
    CaptureMember member;
    config::AdapterKind adapter;
  };
  for (const Case c : {Case{CaptureMember::CgaMonochrome, config::AdapterKind::Cga},
                       Case{CaptureMember::HerculesMonochrome, config::AdapterKind::Hercules}}) {
    DisplayRig rig(c.adapter);
    auto display = makeLiveDisplay(c.member, rig.machine, rig.configuration);
    const auto byteOf = [&](int line) {
      return c.adapter == config::AdapterKind::Cga ? cgaByte(rig.machine, line / 4, 0)
                                                   : herculesByte(rig.machine, herculesRowOfLine(line), 0);
    };
    display->restart();
    for (const auto& [level, lit] : {std::pair{15, 8}, std::pair{0, 0}, std::pair{8, 4}}) {
      rig.line(*display, 0, static_cast<std::uint8_t>(level));
      EXPECT_EQ(std::popcount(byteOf(0)), lit) << level;
    }
    // Thresholds 0, 2, .. 14 from the left: level 8 lights the first four pixels of line 0,
    // and line 4 starts at threshold 8, so its first four stay dark.
    EXPECT_EQ(byteOf(0), 0xF0);
    rig.line(*display, 4, 8);
    EXPECT_EQ(byteOf(4), 0x0F);
  }
}

TEST(LiveDisplayCga, ChartRowsGoDarkWhereAnyOfTheirLinesIsDarkAndBacklitInverts) {
  for (const auto type : {config::DisplayType::Cga, config::DisplayType::BacklitLcd}) {
    DisplayRig rig(config::AdapterKind::Cga, type);
    display::setCgaTwoColourMode(rig.machine);
    auto display = makeLiveDisplay(CaptureMember::CgaChart, rig.machine, rig.configuration);
    display->restart();
    for (int j = 4; j < 8; ++j) {
      rig.pass(*display, PassKind::First, j,
               [j](int k) { return j == 6 && k == 3 ? std::uint8_t{13} : std::uint8_t{14}; });
      display->endLine(j);
    }
    const bool backlit = type == config::DisplayType::BacklitLcd;
    EXPECT_EQ(cgaByte(rig.machine, 1, 0), backlit ? 0x10 : 0xEF);
    EXPECT_EQ(cgaByte(rig.machine, 1, 1), backlit ? 0x00 : 0xFF);
  }
}

// Odd samples white and even ones black: the first and final passes take the even samples,
// the extra passes the odd ones.
TEST(LiveDisplayCga, FourColourPassesTakeAlternateSamples) {
  DisplayRig rig(config::AdapterKind::Cga);
  display::setCgaFourColourMode(rig.machine);
  auto display = makeLiveDisplay(CaptureMember::CgaColor, rig.machine, rig.configuration);
  display->restart();
  const auto oddWhite = [](int k) { return k % 2 == 1 ? std::uint8_t{15} : std::uint8_t{0}; };
  rig.pass(*display, PassKind::First, 8, oddWhite);
  EXPECT_EQ(cgaByte(rig.machine, 2, 0), 0x00);
  rig.pass(*display, PassKind::Extra, 8, oddWhite);
  EXPECT_EQ(cgaByte(rig.machine, 2, 0), 0xFF);
  EXPECT_EQ(cgaByte(rig.machine, 2, 79), 0xFF);
  rig.pass(*display, PassKind::Final, 8, [](int) { return std::uint8_t{0}; });
  EXPECT_EQ(cgaByte(rig.machine, 2, 0), 0x00);
  // Two bits a pixel, level div 4, the first sample in the top bits.
  rig.pass(*display, PassKind::Final, 8, [](int k) { return static_cast<std::uint8_t>(k < 2 ? 15 : k < 4 ? 8 : 4); });
  EXPECT_EQ(cgaByte(rig.machine, 2, 0), 0b11'10'01'01);
  // The first pass of a later line of the row combines with what the row shows.
  rig.pass(*display, PassKind::First, 9, [](int k) { return k < 2 ? std::uint8_t{4} : std::uint8_t{15}; });
  EXPECT_EQ(cgaByte(rig.machine, 2, 0), 0b01'10'01'01);
}

}  // namespace
}  // namespace korva::capture
