/*
 * Checks how an adapter, a display type and a display mode are turned into a screen, a way of
 * mapping gray levels and a colour table. Settings are built for each case and passed to
 * paletteFor, or to egaPaletteFor with the viewer's or the capture's rule, and the fields of the
 * returned choice are compared with a table of expected values. Colour tables are compared by
 * address, so the choice has to point at the very table named. The last tests look at single table
 * entries and at the order in which display modes follow each other.
 */
#include "display/palettes.h"

#include <gtest/gtest.h>

namespace korva::display {
namespace {

using config::AdapterKind;
using config::DisplayMode;
using config::DisplayType;

// Sets just the two fields the choice depends on here and leaves the rest, custom palettes
// included, as config::Settings makes them.
config::Settings settingsFor(AdapterKind adapter, DisplayType type) {
  config::Settings s;
  s.adapterKind = adapter;
  s.displayType = type;
  return s;
}

TEST(PaletteFor, EveryAdapterAndModeHasItsScreenAndTable) {
  struct Case {
    AdapterKind adapter;
    DisplayType type;
    DisplayMode mode;
    PictureScreen screen;
    LevelMapping mapping;
    // At most one of the two pointers is set in a row: ega with EgaTable, vga with VgaTable, and
    // neither where the levels are dithered, thresholded or mapped to a CGA palette.
    const config::EgaPalette* ega;
    const config::VgaPalette* vga;
    int cgaPalette;
  };
  // On EGA only DisplayType::Ega gets 350 lines; the other types listed, even Vga, get 200. On
  // Hercules, Color is thresholded because there are no colours to show. The last row passes 9,
  // which is no display mode, and has to fall back to the monochrome table.
  const Case cases[] = {
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::Monochrome, PictureScreen::CgaTwoColour, LevelMapping::Dither,
       nullptr, nullptr, 0},
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::Chart, PictureScreen::CgaTwoColour, LevelMapping::Threshold,
       nullptr, nullptr, 0},
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::Color, PictureScreen::CgaFourColour, LevelMapping::CgaPalette,
       nullptr, nullptr, 0},
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::CustomColors, PictureScreen::CgaFourColour,
       LevelMapping::CgaPalette, nullptr, nullptr, 2},
      {AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Monochrome, PictureScreen::Hercules,
       LevelMapping::Dither, nullptr, nullptr, 0},
      {AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Color, PictureScreen::Hercules,
       LevelMapping::Threshold, nullptr, nullptr, 0},
      {AdapterKind::Ega, DisplayType::Ega, DisplayMode::Monochrome, PictureScreen::Ega350, LevelMapping::EgaTable,
       &kEgaMono350, nullptr, 0},
      {AdapterKind::Ega, DisplayType::Ega, DisplayMode::Chart, PictureScreen::Ega350, LevelMapping::EgaTable,
       &kEgaChart350, nullptr, 0},
      {AdapterKind::Ega, DisplayType::Ega, DisplayMode::Color, PictureScreen::Ega350, LevelMapping::EgaTable,
       &kEgaColor350, nullptr, 0},
      {AdapterKind::Ega, DisplayType::Ega, DisplayMode::BlueGrayScale, PictureScreen::Ega350, LevelMapping::EgaTable,
       &kEgaBlueGray350, nullptr, 0},
      {AdapterKind::Ega, DisplayType::CompositeBw, DisplayMode::Monochrome, PictureScreen::Ega200,
       LevelMapping::EgaTable, &kEgaComposite200, nullptr, 0},
      {AdapterKind::Ega, DisplayType::Cga, DisplayMode::Monochrome, PictureScreen::Ega200, LevelMapping::EgaTable,
       &kEgaMono200, nullptr, 0},
      {AdapterKind::Ega, DisplayType::Vga, DisplayMode::Chart, PictureScreen::Ega200, LevelMapping::EgaTable,
       &kEgaChart200, nullptr, 0},
      {AdapterKind::Ega, DisplayType::Cga, DisplayMode::Color, PictureScreen::Ega200, LevelMapping::EgaTable,
       &kEgaColor200, nullptr, 0},
      {AdapterKind::Ega, DisplayType::Cga, DisplayMode::BlueGrayScale, PictureScreen::Ega200, LevelMapping::EgaTable,
       &kEgaBlueGray200, nullptr, 0},
      {AdapterKind::Vga, DisplayType::Vga, DisplayMode::Monochrome, PictureScreen::Vga480, LevelMapping::VgaTable,
       nullptr, &kVgaMono, 0},
      {AdapterKind::Vga, DisplayType::Vga, DisplayMode::Chart, PictureScreen::Vga480, LevelMapping::VgaTable, nullptr,
       &kVgaChart, 0},
      {AdapterKind::Vga, DisplayType::Vga, DisplayMode::Color, PictureScreen::Vga480, LevelMapping::VgaTable, nullptr,
       &kVgaColor, 0},
      {AdapterKind::Vga, DisplayType::Vga, DisplayMode::BlueGrayScale, PictureScreen::Vga480, LevelMapping::VgaTable,
       nullptr, &kVgaBlueGray, 0},
      {AdapterKind::Vga, DisplayType::Vga, static_cast<DisplayMode>(9), PictureScreen::Vga480, LevelMapping::VgaTable,
       nullptr, &kVgaMono, 0},
  };
  for (const Case& c : cases) {
    const config::Settings settings = settingsFor(c.adapter, c.type);
    const PaletteChoice choice = paletteFor(settings, c.mode);
    // Names the failing row by its enum numbers; the row with the unknown mode ends in "/9".
    const std::string label =
        std::to_string(int(c.adapter)) + "/" + std::to_string(int(c.type)) + "/" + std::to_string(int(c.mode));
    EXPECT_EQ(choice.screen, c.screen) << label;
    EXPECT_EQ(choice.mapping, c.mapping) << label;
    EXPECT_EQ(choice.egaTable, c.ega) << label;
    EXPECT_EQ(choice.vgaTable, c.vga) << label;
    EXPECT_EQ(choice.cgaPalette, c.cgaPalette) << label;
  }
}

// The capture keeps its own EGA rule: 350 lines on every display type from EGA on, and the
// composite gray steps in every mode of a Composite/BW display.
TEST(EgaPaletteFor, TheCaptureRuleDiffersFromTheViewers) {
  // A Vga display in Chart mode shows the difference in lines: the viewer takes 200 and
  // kEgaChart200, the capture 350 and kEgaChart350. CompositeBw in Chart mode shows the difference
  // in tables: both take 200 lines, but the capture stays with kEgaComposite200 where the viewer
  // takes kEgaChart200.
  const struct {
    DisplayType type;
    DisplayMode mode;
    PictureScreen viewer;
    const config::EgaPalette* viewerTable;
    PictureScreen capture;
    const config::EgaPalette* captureTable;
  } cases[] = {
      {DisplayType::Ega, DisplayMode::Color, PictureScreen::Ega350, &kEgaColor350, PictureScreen::Ega350,
       &kEgaColor350},
      {DisplayType::Vga, DisplayMode::Chart, PictureScreen::Ega200, &kEgaChart200, PictureScreen::Ega350,
       &kEgaChart350},
      {DisplayType::Monochrome, DisplayMode::Monochrome, PictureScreen::Ega200, &kEgaMono200, PictureScreen::Ega350,
       &kEgaMono350},
      {DisplayType::BacklitLcd, DisplayMode::BlueGrayScale, PictureScreen::Ega200, &kEgaBlueGray200,
       PictureScreen::Ega350, &kEgaBlueGray350},
      {DisplayType::Cga, DisplayMode::Color, PictureScreen::Ega200, &kEgaColor200, PictureScreen::Ega200,
       &kEgaColor200},
      {DisplayType::CompositeBw, DisplayMode::Monochrome, PictureScreen::Ega200, &kEgaComposite200,
       PictureScreen::Ega200, &kEgaComposite200},
      {DisplayType::CompositeBw, DisplayMode::Chart, PictureScreen::Ega200, &kEgaChart200, PictureScreen::Ega200,
       &kEgaComposite200},
  };
  for (const auto& c : cases) {
    const config::Settings settings = settingsFor(AdapterKind::Ega, c.type);
    const std::string label = std::to_string(int(c.type)) + "/" + std::to_string(int(c.mode));
    const PaletteChoice viewer = egaPaletteFor(settings, c.mode, EgaRule::Viewer);
    // Compares the whole choice, so on an EGA adapter paletteFor has to give the same result as
    // the viewer's rule in each field.
    EXPECT_EQ(viewer, paletteFor(settings, c.mode)) << label;
    EXPECT_EQ(viewer.screen, c.viewer) << label;
    EXPECT_EQ(viewer.egaTable, c.viewerTable) << label;
    const PaletteChoice capture = egaPaletteFor(settings, c.mode, EgaRule::Capture);
    EXPECT_EQ(capture.screen, c.capture) << label;
    EXPECT_EQ(capture.mapping, LevelMapping::EgaTable) << label;
    EXPECT_EQ(capture.egaTable, c.captureTable) << label;
  }
}

// The choice points into the settings passed in and holds no copy, so the settings must outlive
// it; that is why they are named locals here. Ega at 350 lines and CompositeBw at 200 share the
// one customEgaPalette.
TEST(PaletteFor, CustomColoursComeFromTheSettings) {
  const config::Settings ega = settingsFor(AdapterKind::Ega, DisplayType::Ega);
  EXPECT_EQ(paletteFor(ega, DisplayMode::CustomColors).egaTable, &ega.customEgaPalette);
  const config::Settings ega200 = settingsFor(AdapterKind::Ega, DisplayType::CompositeBw);
  EXPECT_EQ(paletteFor(ega200, DisplayMode::CustomColors).egaTable, &ega200.customEgaPalette);
  const config::Settings vga = settingsFor(AdapterKind::Vga, DisplayType::Vga);
  EXPECT_EQ(paletteFor(vga, DisplayMode::CustomColors).vgaTable, &vga.customVgaPalette);
}

TEST(PaletteTables, ChartThresholdsDifferByLineMode) {
  // Level 11 and up is white at 350 lines, 13 and up at 200 lines and on VGA.
  EXPECT_EQ(kEgaChart350[10], 0x00);
  EXPECT_EQ(kEgaChart350[11], 0x3F);
  EXPECT_EQ(kEgaChart200[12], 0x00);
  // White has another value here because an EGA in a 200-line mode reads bit 4 as intensity: 0x10
  // + 0x07. With 350 lines all six bits are colour bits, hence 0x3F.
  EXPECT_EQ(kEgaChart200[13], 0x17);
  EXPECT_EQ(kVgaChart[12], 0x00);
  // Entry 45 is level 13 in the third run of 16 entries.
  EXPECT_EQ(kVgaChart[32 + 13], 0x3F);
}

TEST(NextDisplayMode, HerculesTogglesAndTheOthersGoRound) {
  for (int value = 0; value < 6; ++value) {
    const auto mode = static_cast<DisplayMode>(value);
    EXPECT_EQ(nextDisplayMode(mode, AdapterKind::Hercules), value == 0 ? DisplayMode::Chart : DisplayMode::Monochrome)
        << value;
    for (AdapterKind adapter : {AdapterKind::Cga, AdapterKind::Ega, AdapterKind::Vga}) {
      // 3 goes on to 4, then 4 goes back to 0. A 5 also gives 0 and not 6, so a value past the end
      // comes back into the round.
      EXPECT_EQ(static_cast<int>(nextDisplayMode(mode, adapter)), value < 4 ? value + 1 : 0) << value;
    }
  }
}

}  // namespace
}  // namespace korva::display
