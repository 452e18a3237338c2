#include "display/palettes.h"

#include "platform/bios/video_bios.h"

namespace korva::display {

using config::AdapterKind;
using config::DisplayMode;
using config::DisplayType;

namespace {

DisplayMode knownMode(DisplayMode mode) {
  return static_cast<std::uint8_t>(mode) <= 4 ? mode : DisplayMode::Monochrome;
}

PaletteChoice egaChoice(PictureScreen screen, const config::EgaPalette& table) {
  return {screen, LevelMapping::EgaTable, 0, &table, nullptr};
}

template <class Table>
const Table& tableOfMode(DisplayMode mode, const Table& mono, const Table& chart, const Table& color,
                         const Table& blueGray, const Table& custom) {
  switch (knownMode(mode)) {
    case DisplayMode::Chart: return chart;
    case DisplayMode::Color: return color;
    case DisplayMode::BlueGrayScale: return blueGray;
    case DisplayMode::CustomColors: return custom;
    default: return mono;
  }
}

}  // namespace

const config::VgaPalette& vgaTableFor(const config::Settings& settings, DisplayMode mode) {
  return tableOfMode(mode, kVgaMono, kVgaChart, kVgaColor, kVgaBlueGray, settings.customVgaPalette);
}

const config::EgaPalette& ega350TableFor(const config::Settings& settings, DisplayMode mode) {
  return tableOfMode(mode, kEgaMono350, kEgaChart350, kEgaColor350, kEgaBlueGray350, settings.customEgaPalette);
}

const config::EgaPalette& ega200TableFor(const config::Settings& settings, DisplayMode mode) {
  return tableOfMode(mode, kEgaMono200, kEgaChart200, kEgaColor200, kEgaBlueGray200, settings.customEgaPalette);
}

PaletteChoice egaPaletteFor(const config::Settings& settings, DisplayMode requested, EgaRule rule) {
  const DisplayMode mode = knownMode(requested);
  const bool capture = rule == EgaRule::Capture;
  const bool lines350 =
      capture ? config::egaShows350Lines(settings.displayType) : settings.displayType == DisplayType::Ega;
  if (lines350) return egaChoice(PictureScreen::Ega350, ega350TableFor(settings, mode));
  if (settings.displayType == DisplayType::CompositeBw && (capture || mode == DisplayMode::Monochrome)) {
    return egaChoice(PictureScreen::Ega200, kEgaComposite200);
  }
  return egaChoice(PictureScreen::Ega200, ega200TableFor(settings, mode));
}

PaletteChoice paletteFor(const config::Settings& settings, DisplayMode requested) {
  const DisplayMode mode = knownMode(requested);
  switch (settings.adapterKind) {
    case AdapterKind::Hercules:
      return {PictureScreen::Hercules,
              mode == DisplayMode::Monochrome ? LevelMapping::Dither : LevelMapping::Threshold};
    case AdapterKind::Ega: return egaPaletteFor(settings, mode, EgaRule::Viewer);
    case AdapterKind::Vga:
      return {PictureScreen::Vga480, LevelMapping::VgaTable, 0, nullptr, &vgaTableFor(settings, mode)};
    case AdapterKind::Cga:
    default: break;
  }
  if (mode == DisplayMode::Monochrome) return {PictureScreen::CgaTwoColour, LevelMapping::Dither};
  if (mode == DisplayMode::Chart) return {PictureScreen::CgaTwoColour, LevelMapping::Threshold};
  return {PictureScreen::CgaFourColour, LevelMapping::CgaPalette,
          static_cast<std::uint8_t>(static_cast<int>(mode) - 2)};
}

std::uint8_t biosModeOf(PictureScreen screen) {
  switch (screen) {
    case PictureScreen::CgaTwoColour: return platform::kModeCga640;
    case PictureScreen::CgaFourColour: return platform::kModeCga320Mono;
    case PictureScreen::Ega200: return platform::kModeEga200;
    case PictureScreen::Ega350: return platform::kModeEga350;
    case PictureScreen::Vga480: return platform::kModeVga480;
    case PictureScreen::Hercules: break;
  }
  return 0;
}

}  // namespace korva::display
