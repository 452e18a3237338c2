// Draws one test picture with each renderer in each adapter and display mode, snaps the
// screen as the hosts do (presenter, then PNG) and pins a few pixels of each snapshot. Set
// KORVA_SNAPSHOT_DIR to keep the PNG files for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "display/renderers.h"
#include "display/video_layer.h"
#include "platform/video/png_encoder.h"
#include "platform/video/presenter.h"
#include "support/png_reader.h"
#include "support/test_support.h"

namespace korva::display {
namespace {

using config::AdapterKind;
using config::DisplayMode;
using config::DisplayType;

// Top 400 lines: sixteen gray bands of 40 pixels, level 0 at the left. Below: a white chart
// with one-pixel black grid lines every 50 pixels and lines, and a black diagonal.
std::unique_ptr<files::MemoryImage> makeTestPicture() {
  auto image = std::make_unique<files::MemoryImage>();
  for (int y = 0; y < files::kImageLines; ++y) {
    for (int x = 0; x < files::kImageWidth; ++x) {
      int level = x / 40;
      if (y >= 400) {
        const bool ink = x % 50 == 0 || y % 50 == 0 || x == (y - 400) + 100;
        level = ink ? 0 : 15;
      }
      image->setPixel(x, y, static_cast<std::uint8_t>(level));
    }
  }
  return image;
}

std::uint16_t displayLinesOf(AdapterKind adapter, DisplayType type) {
  switch (adapter) {
    case AdapterKind::Vga: return 480;
    case AdapterKind::Ega: return type == DisplayType::CompositeBw || type == DisplayType::Cga ? 200 : 350;
    case AdapterKind::Hercules: return 348;
    case AdapterKind::Cga: break;
  }
  return type == DisplayType::BacklitLcd ? 200 : 400;
}

platform::DisplayAdapter fittedFor(AdapterKind adapter) {
  switch (adapter) {
    case AdapterKind::Cga: return platform::DisplayAdapter::Cga;
    case AdapterKind::Ega: return platform::DisplayAdapter::Ega;
    case AdapterKind::Hercules: return platform::DisplayAdapter::Hercules;
    case AdapterKind::Vga: break;
  }
  return platform::DisplayAdapter::Vga;
}

struct Shot {
  std::string name;
  AdapterKind adapter;
  DisplayType type;
  DisplayMode mode;
  std::uint16_t firstLine = 0;  // picture line at the top (display start on EGA/VGA)
};

platform::Frame takeShot(const Shot& shot, const files::MemoryImage& image, std::string& description) {
  platform::Machine machine;
  machine.fitDisplayAdapter(fittedFor(shot.adapter));
  config::Settings settings;
  settings.adapterKind = shot.adapter;
  settings.displayType = shot.type;
  setPictureMode(machine, settings, shot.mode, 0);
  const RenderOptions options{0, shot.type == DisplayType::BacklitLcd};
  if (shot.adapter == AdapterKind::Ega || shot.adapter == AdapterKind::Vga) {
    drawEgaVgaPicture(machine, image, 0, 799, displayLinesOf(shot.adapter, shot.type));
    setDisplayStart(machine, 0, shot.firstLine);
  } else {
    DrawArea area = shot.adapter == AdapterKind::Hercules ? kHerculesFullScreen : kCgaFullScreen;
    area.firstLine = shot.firstLine;
    drawPictureArea(machine, image, shot.adapter, shot.mode, area, options);
  }
  description = platform::describeScreen(machine);
  return platform::presentScreen(machine, true);
}

class PictureSnapshots : public ::testing::Test {
 protected:
  void SetUp() override {
    image = makeTestPicture();
    if (const char* dir = std::getenv("KORVA_SNAPSHOT_DIR")) {
      folder = dir;
    } else {
      scratch = std::make_unique<test::ScratchDir>();
      folder = scratch->path();
    }
  }

  platform::Frame snap(const Shot& shot, const std::string& expectedDescription) {
    std::string description;
    platform::Frame frame = takeShot(shot, *image, description);
    EXPECT_EQ(description, expectedDescription) << shot.name;
    const platform::EncodedPng png = platform::encodePng(frame);
    EXPECT_TRUE(png.ok()) << shot.name << ": " << png.error;
    test::writeFileBytes(folder / (shot.name + ".png"), png.bytes);
    EXPECT_TRUE(test::pngFileHolds(folder / (shot.name + ".png"), frame));
    return frame;
  }

  std::unique_ptr<files::MemoryImage> image;
  std::unique_ptr<test::ScratchDir> scratch;
  std::filesystem::path folder;
};

TEST_F(PictureSnapshots, Cga) {
  // Two-colour screens: 640 x 200 shown as 640 x 400; the gray bands dither, the chart is
  // halved with its thin lines kept.
  platform::Frame mono = snap({"cga_monochrome", AdapterKind::Cga, DisplayType::Cga, DisplayMode::Monochrome},
                              "graphics mode 06h 640x200x2");
  EXPECT_EQ(mono.width, 640);
  EXPECT_EQ(mono.height, 400);
  EXPECT_EQ(mono.at(10, 20), 0x000000u);
  EXPECT_EQ(mono.at(630, 20), 0xFFFFFFu);
  platform::Frame chart =
      snap({"cga_chart", AdapterKind::Cga, DisplayType::Cga, DisplayMode::Chart, 400}, "graphics mode 06h 640x200x2");
  EXPECT_EQ(chart.at(25, 10), 0xFFFFFFu);
  EXPECT_EQ(chart.at(50, 10), 0x000000u) << "grid line at x 50";
  EXPECT_EQ(chart.at(25, 100), 0x000000u) << "grid line at y 450, screen line 25";
  const std::array<std::uint32_t, 3> brightest = {0xAA5500, 0xFFFF55, 0xFFFFFF};  // palette 0, 0 bright, 1 bright
  const std::array<std::uint32_t, 3> band4 = {0x00AA00, 0x55FF55, 0x55FFFF};      // levels 4..7 are value 1
  for (int n = 0; n < 3; ++n) {
    platform::Frame colour = snap(
        {"cga_palette" + std::to_string(n + 1), AdapterKind::Cga, DisplayType::Cga, static_cast<DisplayMode>(n + 2)},
        "graphics mode 05h 320x200x4");
    EXPECT_EQ(colour.at(10, 10), 0x000000u) << n;
    EXPECT_EQ(colour.at(200, 10), band4[static_cast<std::size_t>(n)]) << n;
    EXPECT_EQ(colour.at(630, 10), brightest[static_cast<std::size_t>(n)]) << n;
  }
  // Backlit LCD: one picture line a screen line and inverted, so dark levels are lit.
  platform::Frame lcd = snap({"cga_lcd_monochrome", AdapterKind::Cga, DisplayType::BacklitLcd, DisplayMode::Monochrome},
                             "graphics mode 06h 640x200x2");
  EXPECT_EQ(lcd.at(10, 20), 0xFFFFFFu);
  EXPECT_EQ(lcd.at(630, 20), 0x000000u);
  platform::Frame lcdChart = snap({"cga_lcd_chart", AdapterKind::Cga, DisplayType::BacklitLcd, DisplayMode::Chart, 400},
                                  "graphics mode 06h 640x200x2");
  EXPECT_EQ(lcdChart.at(25, 10), 0x000000u);
  EXPECT_EQ(lcdChart.at(25, 200), 0xFFFFFFu) << "grid line at y 500, screen line 100";
}

TEST_F(PictureSnapshots, Hercules) {
  platform::Frame mono =
      snap({"hercules_monochrome", AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Monochrome},
           "graphics Hercules 720x348x2");
  EXPECT_EQ(mono.width, 720);
  EXPECT_EQ(mono.height, 348);
  EXPECT_EQ(mono.at(20, 100), 0x000000u) << "left margin";
  EXPECT_EQ(mono.at(700, 100), 0x000000u) << "right margin";
  EXPECT_EQ(mono.at(40 + 630, 100), 0xFFFFFFu);
  platform::Frame chart =
      snap({"hercules_chart", AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Chart, 400},
           "graphics Hercules 720x348x2");
  EXPECT_EQ(chart.at(40 + 25, 10), 0xFFFFFFu);
  EXPECT_EQ(chart.at(40 + 100, 10), 0x000000u);
  EXPECT_EQ(chart.at(40 + 25, 50), 0x000000u) << "grid line at picture line 450";
}

TEST_F(PictureSnapshots, EgaAndVga) {
  struct Case {
    std::string name;
    AdapterKind adapter;
    DisplayType type;
    std::string description;
    int height;
  };
  const Case cases[] = {
      {"ega350", AdapterKind::Ega, DisplayType::Ega, "graphics mode 10h 640x350x16", 350},
      {"ega200", AdapterKind::Ega, DisplayType::Cga, "graphics mode 0Eh 640x200x16", 400},
      {"ega200_composite", AdapterKind::Ega, DisplayType::CompositeBw, "graphics mode 0Eh 640x200x16", 400},
      {"vga", AdapterKind::Vga, DisplayType::Vga, "graphics mode 12h 640x480x16", 480},
  };
  const std::array<std::string, 5> modeNames = {"monochrome", "chart", "color", "bluegray", "custom"};
  for (const Case& c : cases) {
    for (int m = 0; m < 5; ++m) {
      const auto mode = static_cast<DisplayMode>(m);
      platform::Frame frame =
          snap({c.name + "_" + modeNames[static_cast<std::size_t>(m)], c.adapter, c.type, mode}, c.description);
      EXPECT_EQ(frame.width, 640);
      EXPECT_EQ(frame.height, c.height);
      // Band 15 shows the table's last colour, white in every built-in table; band 0 black.
      EXPECT_EQ(frame.at(630, 8), 0xFFFFFFu) << c.name << " " << m;
      EXPECT_EQ(frame.at(10, 8), 0x000000u) << c.name << " " << m;
    }
  }
  // The same gray band through each line mode: level 12 in Monochrome.
  platform::Frame ega350 = snap({"ega350_monochrome", AdapterKind::Ega, DisplayType::Ega, DisplayMode::Monochrome},
                                "graphics mode 10h 640x350x16");
  EXPECT_EQ(ega350.at(490, 8), 0xFFFFFFu);
  EXPECT_EQ(ega350.at(330, 8), 0xAAAAAAu) << "level 8: colour 07h";
  EXPECT_EQ(ega350.at(170, 8), 0x555555u) << "level 4: colour 38h";
  platform::Frame vgaColour =
      snap({"vga_color", AdapterKind::Vga, DisplayType::Vga, DisplayMode::Color}, "graphics mode 12h 640x480x16");
  EXPECT_EQ(vgaColour.at(130, 8), 0xFF0000u) << "level 3: red 3F";
  // Scrolled: the display start at line 400 shows the chart at the top.
  platform::Frame scrolled = snap({"vga_scrolled_chart", AdapterKind::Vga, DisplayType::Vga, DisplayMode::Chart, 400},
                                  "graphics mode 12h 640x480x16");
  EXPECT_EQ(scrolled.at(25, 0), 0x000000u) << "grid line at picture line 400";
  EXPECT_EQ(scrolled.at(25, 10), 0xFFFFFFu);
  EXPECT_EQ(scrolled.at(110, 10), 0x000000u) << "the diagonal";
}

TEST_F(PictureSnapshots, TextModesAfterPictures) {
  platform::Machine machine;
  machine.fitDisplayAdapter(platform::DisplayAdapter::Hercules);
  setHerculesGraphics(machine);
  setHerculesText(machine);
  EXPECT_EQ(platform::describeScreen(machine), "text");
  EXPECT_EQ(platform::presentScreen(machine, true).width, 640);
  machine.fitDisplayAdapter(platform::DisplayAdapter::Vga);
  setEgaVgaMode(machine, 0x12);
  EXPECT_EQ(platform::textSnapshot(machine), "graphics mode 12h 640x480x16\n");
  leavePictureMode(machine, AdapterKind::Vga);
  EXPECT_EQ(platform::describeScreen(machine), "text");
}

}  // namespace
}  // namespace korva::display
