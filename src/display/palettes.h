// The palette tables that turn a stored gray level (0..15) into a screen colour, and the one
// rule that picks the screen mode and the level mapping for an adapter and display mode.
#pragma once
#include <cstdint>

#include "config/settings.h"
#include "display/display_mode.h"

namespace korva::display {

// EGA palettes: palette registers 0..15 then overscan, as EGA colour bytes (bits 5..0 =
// r g b R G B). The 200-line tables use 00h..07h and 10h..17h, bit 4 being intensity there.
inline constexpr config::EgaPalette kEgaMono350 = {0x00, 0x00, 0x00, 0x00, 0x38, 0x38, 0x38, 0x38, 0x07,
                                                   0x07, 0x07, 0x07, 0x3F, 0x3F, 0x3F, 0x3F, 0x00};
inline constexpr config::EgaPalette kEgaChart350 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                    0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x00};
inline constexpr config::EgaPalette kEgaColor350 = {0x00, 0x38, 0x20, 0x04, 0x30, 0x06, 0x10, 0x02, 0x08,
                                                    0x01, 0x18, 0x03, 0x28, 0x05, 0x07, 0x3F, 0x00};
inline constexpr config::EgaPalette kEgaBlueGray350 = {0x00, 0x00, 0x08, 0x08, 0x01, 0x01, 0x38, 0x38, 0x38,
                                                       0x07, 0x07, 0x07, 0x07, 0x3F, 0x3F, 0x3F, 0x00};
inline constexpr config::EgaPalette kEgaMono200 = {0x00, 0x00, 0x00, 0x00, 0x10, 0x10, 0x10, 0x10, 0x07,
                                                   0x07, 0x07, 0x07, 0x17, 0x17, 0x17, 0x17, 0x00};
// The Composite/BW gray steps live with the settings, whose configuration screen uses them too.
using config::kEgaComposite200;
inline constexpr config::EgaPalette kEgaChart200 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                    0x00, 0x00, 0x00, 0x00, 0x17, 0x17, 0x17, 0x00};
inline constexpr config::EgaPalette kEgaColor200 = {0x00, 0x10, 0x04, 0x14, 0x06, 0x16, 0x02, 0x12, 0x01,
                                                    0x11, 0x03, 0x13, 0x05, 0x15, 0x07, 0x17, 0x00};
inline constexpr config::EgaPalette kEgaBlueGray200 = {0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x10, 0x10, 0x10,
                                                       0x07, 0x07, 0x07, 0x07, 0x17, 0x17, 0x17, 0x00};

// VGA colour tables: 16 blue, 16 green, 16 red values in DAC units (0..63); entry j of each
// third belongs to gray level j.
inline constexpr config::VgaPalette kVgaMono = {
    // blue
    0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x33, 0x39, 0x3F,
    // green
    0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x33, 0x39, 0x3F,
    // red
    0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x33, 0x39, 0x3F};
inline constexpr config::VgaPalette kVgaChart = {
    // blue
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x3F, 0x3F,
    // green
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x3F, 0x3F,
    // red
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x3F, 0x3F};
inline constexpr config::VgaPalette kVgaColor = {
    // blue
    0x00, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x3F, 0x1C, 0x3F, 0x1C, 0x3F, 0x30, 0x3F,
    // green
    0x00, 0x1C, 0x00, 0x00, 0x1C, 0x3F, 0x1C, 0x3F, 0x00, 0x00, 0x1C, 0x35, 0x00, 0x00, 0x30, 0x3F,
    // red
    0x00, 0x1C, 0x1C, 0x3F, 0x1C, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x3F, 0x30, 0x3F};
inline constexpr config::VgaPalette kVgaBlueGray = {
    // blue
    0x00, 0x10, 0x20, 0x30, 0x3F, 0x10, 0x16, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x39, 0x3F,
    // green
    0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x16, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x39, 0x3F,
    // red
    0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x16, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x39, 0x3F};

// The screen a picture is shown on.
enum class PictureScreen : std::uint8_t {
  CgaTwoColour,   // BIOS mode 6, 640 x 200
  CgaFourColour,  // BIOS mode 5, 320 x 200, colour burst off
  Hercules,       // 720 x 348 graphics, page 0
  Ega200,         // BIOS mode 0Eh
  Ega350,         // BIOS mode 10h
  Vga480,         // BIOS mode 12h
};

// How a gray level becomes a screen colour.
enum class LevelMapping : std::uint8_t {
  Dither,      // ordered dither on a two-colour screen
  Threshold,   // black and white by a threshold
  CgaPalette,  // two bits per pixel through selectCgaPalette(cgaPalette)
  EgaTable,    // the level is the colour index; egaTable loads the palette registers
  VgaTable,    // the level is the colour index; vgaTable loads DAC registers 0..15
};

struct PaletteChoice {
  PictureScreen screen = PictureScreen::CgaTwoColour;
  LevelMapping mapping = LevelMapping::Dither;
  std::uint8_t cgaPalette = 0;                   // CgaPalette: 0..2 (displayMode - 2)
  const config::EgaPalette* egaTable = nullptr;  // EgaTable: a table here or the settings' own
  const config::VgaPalette* vgaTable = nullptr;  // VgaTable: likewise

  bool operator==(const PaletteChoice&) const = default;
};

// The palette selection every showing screen uses. The custom tables point into `settings`,
// which must outlive the choice. A display mode outside 0..4 is shown as Monochrome.
PaletteChoice paletteFor(const config::Settings& settings, config::DisplayMode mode);

// The two rules that pick an EGA card's screen. Viewer: the 350-line mode only on an EGA
// display, and the Composite/BW display's gray steps only in Monochrome mode. Capture: the
// 350-line mode on every display type from EGA on (config::egaShows350Lines, as the
// configuration's display lines have it), and the gray steps in every mode of a Composite/BW
// display.
enum class EgaRule : std::uint8_t { Viewer, Capture };

// The EGA screen (Ega200 or Ega350) and table of a display mode under `rule`; paletteFor
// gives the Viewer's choice for an EGA card. The custom table points into `settings`.
PaletteChoice egaPaletteFor(const config::Settings& settings, config::DisplayMode mode, EgaRule rule);

// The table of a display mode for each kind of planar screen: Monochrome, Chart, Color,
// Blue-Gray Scale, or the settings' own custom table (which must outlive the reference). A
// mode outside 0..4 gets the Monochrome table. The Composite/BW table is the callers' choice.
const config::VgaPalette& vgaTableFor(const config::Settings& settings, config::DisplayMode mode);
const config::EgaPalette& ega350TableFor(const config::Settings& settings, config::DisplayMode mode);
const config::EgaPalette& ega200TableFor(const config::Settings& settings, config::DisplayMode mode);

// The BIOS mode number of a planar or CGA picture screen (0 for Hercules, which has none).
std::uint8_t biosModeOf(PictureScreen screen);

}  // namespace korva::display
