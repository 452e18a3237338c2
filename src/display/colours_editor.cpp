#include "display/colours_editor.h"

#include <algorithm>

#include "config/configuration.h"
#include "display/renderers.h"
#include "display/video_layer.h"
#include "files/picture.h"
#include "ui/screen.h"

namespace korva::display {
namespace {

constexpr int kSwatchWidth = 40;
constexpr int kSwatchLines = 16;  // lines 0..15; a black band below them holds the mark
constexpr int kBandLastLine = 32;
constexpr std::uint8_t kMarked = 15;
constexpr std::uint8_t kUnmarked = 0;
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;

void drawSwatchBar(platform::Machine& machine) {
  for (int x = 0; x < 640; ++x) {
    for (int y = 0; y < kSwatchLines; ++y) plotEgaVga(machine, x, y, static_cast<std::uint8_t>(x / kSwatchWidth));
    for (int y = kSwatchLines; y <= kBandLastLine; ++y) plotEgaVga(machine, x, y, 0);
  }
}

}  // namespace

void setUpCustomColours(ui::Screen& screen, config::Configuration& configuration, const files::Picture& picture,
                        std::int16_t brightnessShift) {
  config::Settings& settings = configuration.settings;
  if (settings.adapterKind == config::AdapterKind::Ega || settings.adapterKind == config::AdapterKind::Vga) {
    setPictureMode(screen.machine, settings, config::DisplayMode::CustomColors, 0);
    if (!picture.currentFileName.empty() || picture.imageUnsaved) {
      drawEgaVgaPicture(screen.machine, picture.image, 0, files::kImageLines - 1, configuration.displayLines);
    }
    editCustomColours(screen, settings, brightnessShift);
  }
  leavePictureMode(screen.machine, settings.adapterKind);
}

void editCustomColours(ui::Screen& screen, config::Settings& settings, std::int16_t brightnessShift) {
  const bool vga = settings.adapterKind == config::AdapterKind::Vga;
  if (!vga && settings.adapterKind != config::AdapterKind::Ega) {
    screen.console.write("\a");
    return;
  }
  platform::Machine& machine = screen.machine;
  int selected = 0;
  drawSwatchBar(machine);
  markSwatch(machine, selected, kMarked);
  const int coarse = vga ? 8 : 1;
  const auto step = [&](int component, int by) {
    if (vga) {
      stepVgaColour(settings.customVgaPalette, selected, component, by);
    } else {
      stepEgaColour(settings.customEgaPalette, selected, component, by);
    }
  };
  const auto select = [&](int swatch) {
    markSwatch(machine, selected, kUnmarked);
    selected = std::clamp(swatch, 0, 15);
    markSwatch(machine, selected, kMarked);
  };
  for (;;) {
    if (vga) {
      setVgaPalette(machine, settings.customVgaPalette, brightnessShift);
    } else {
      setEgaPalette(machine, settings.customEgaPalette, brightnessShift);
    }
    switch (screen.textEntry.getKey()) {
      case ui::key::kLeft: select(selected - 1); break;
      case ui::key::kRight: select(selected + 1); break;
      case ui::key::kHome: step(kBlue, 1); break;
      case ui::key::kUp: step(kGreen, 1); break;
      case ui::key::kPgUp: step(kRed, 1); break;
      case ui::key::kEnd: step(kBlue, -1); break;
      case ui::key::kDown: step(kGreen, -1); break;
      case ui::key::kPgDn: step(kRed, -1); break;
      case '7': step(kBlue, coarse); break;
      case '8': step(kGreen, coarse); break;
      case '9': step(kRed, coarse); break;
      case '1': step(kBlue, -coarse); break;
      case '2': step(kGreen, -coarse); break;
      case '3': step(kRed, -coarse); break;
      case ui::key::kEnter:
      case ui::key::kEsc: return;
      default: screen.console.write("\a"); break;
    }
  }
}

void markSwatch(platform::Machine& machine, int n, std::uint8_t colour) {
  for (int x = kSwatchWidth * n + 3; x <= kSwatchWidth * n + 37; ++x) {
    for (int y = 18; y <= 30; ++y) plotEgaVga(machine, x, y, colour);
  }
}

void stepVgaColour(config::VgaPalette& palette, int swatch, int component, int step) {
  const int index = 16 * component + swatch;
  std::uint8_t& value = palette[static_cast<std::size_t>(index)];
  value = static_cast<std::uint8_t>(std::clamp(value + step, 0, 63));
}

void stepEgaColour(config::EgaPalette& palette, int swatch, int component, int step) {
  std::uint8_t& colour = palette[static_cast<std::size_t>(swatch)];
  const int twoThirds = 1 << component;
  const int oneThird = 1 << (component + 3);
  const int level = std::clamp(2 * ((colour & twoThirds) != 0) + ((colour & oneThird) != 0) + step, 0, 3);
  int changed = colour & ~(twoThirds | oneThird);
  if (level / 2 != 0) changed |= twoThirds;
  if (level % 2 != 0) changed |= oneThird;
  colour = static_cast<std::uint8_t>(changed);
}

}  // namespace korva::display
