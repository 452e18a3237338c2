/*
 * Carries out the keys and output requests that the viewers share. actOnSharedKey changes the
 * picture, the display mode or the brightness in place and leaves repainting to the caller, who
 * learns from the returned SharedKeyEffect what to redo. Printing and export gather the settings
 * and display mode into a request for the overlay, and ring the bell when there is none. The
 * picture edits work on stored bytes, two 4-bit pixels each.
 */
#include "display/viewer_keys.h"

#include <algorithm>

#include "config/configuration.h"
#include "display/display_mode.h"
#include "display/palettes.h"
#include "display/renderers.h"
#include "display/video_layer.h"
#include "overlay/overlay.h"
#include "platform/machine.h"
#include "ui/program_state.h"
#include "ui/screen.h"

namespace korva::display {

using config::AdapterKind;
namespace key = ui::key;

namespace {

void beep(ui::Screen& screen) {
  screen.console.write("\a");
}

bool planar(AdapterKind adapter) {
  return adapter == AdapterKind::Ega || adapter == AdapterKind::Vga;
}

SharedKeyEffect nextMode(ui::Screen& screen, config::Configuration& configuration) {
  const AdapterKind adapter = configuration.settings.adapterKind;
  config::DisplayMode& current = configuration.working.displayMode;
  current = nextDisplayMode(current, adapter);
  // EGA and VGA reload the palette; Hercules draws with the other renderer.
  if (adapter != AdapterKind::Cga) return SharedKeyEffect::Redraw;
  // CGA: Monochrome and Chart share the two-colour mode, Palettes 1..3 the four-colour
  // mode, whose palette alone changes between them.
  const int value = static_cast<int>(current);
  // These tests assume that the modes come in rising order and wrap: 1 is reached from 0 within
  // the two-colour mode, while 0 and 2 cross into the other screen mode.
  if (value == 1) return SharedKeyEffect::Redraw;
  if (value <= 2) return SharedKeyEffect::ScreenMode;
  selectCgaPalette(screen.machine, value - 2);
  return SharedKeyEffect::Nothing;
}

}  // namespace

SharedKeyEffect actOnSharedKey(ui::KeyCode k, ui::Screen& screen, config::Configuration& configuration,
                               ui::ProgramState& state, files::Picture& picture, std::uint16_t grayBarLine) {
  switch (k) {
    case key::kF1:
      if (!planar(configuration.settings.adapterKind)) return SharedKeyEffect::Nothing;
      drawGrayBar(screen.machine, grayBarLine);
      return SharedKeyEffect::GrayBarShown;
    case key::kF3: mirrorPicture(picture.image); return SharedKeyEffect::PictureEdited;
    case key::kF4:
      flipPicture(picture.image);
      picture.header.lineCount = files::kLastImageLine;
      return SharedKeyEffect::PictureEdited;
    case key::kF5: invertPicture(picture.image); return SharedKeyEffect::PictureEdited;
    case key::kF6: return nextMode(screen, configuration);
    case key::kF7:
    case key::kF8:
      // The shift itself has no limit here; the sum of level and shift is limited where it is
      // used, so at 20 every level shows as 15.
      state.brightnessShift = static_cast<std::int16_t>(state.brightnessShift + (k == key::kF7 ? -1 : 1));
      return SharedKeyEffect::Redraw;
    default: return SharedKeyEffect::NotShared;
  }
}

void printRegion(ui::Screen& screen, overlay::Overlay* overlay, const config::Configuration& configuration,
                 std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height) {
  if (overlay == nullptr) {
    beep(screen);
    return;
  }
  const bool chart = configuration.working.displayMode == config::DisplayMode::Chart;
  const overlay::PrintRequest request{left, top, width, height, overlay::overlayText(""), chart};
  // An empty result is read as kPrinted, so only a driver that answers with something else rings
  // the bell.
  if (overlay->print(configuration.settings.printerKind, request).value_or(overlay::kPrinted) != overlay::kPrinted) {
    beep(screen);
  }
}

void exportPictureRegion(ui::Screen& screen, overlay::Overlay* overlay, const config::Configuration& configuration,
                         const files::Picture& picture, std::uint16_t left, std::uint16_t top, std::uint16_t width,
                         std::uint16_t height, std::uint8_t framed) {
  if (overlay == nullptr) {
    beep(screen);
    return;
  }
  // The table of the display mode as a VGA would load it, whatever the adapter in use: the
  // export stores it with the picture.
  const config::VgaPalette& table = vgaTableFor(configuration.settings, configuration.working.displayMode);
  overlay->exportRegion(
      {overlay::overlayText(picture.currentFileName), left, top, width, height, framed, table.data()});
}

void exportShownScreen(ui::Screen& screen, overlay::Overlay* overlay, const config::Configuration& configuration,
                       const ui::ProgramState& state, const files::Picture& picture, std::uint16_t topLine) {
  if (overlay == nullptr) {
    beep(screen);
    return;
  }
  const config::Settings& settings = configuration.settings;
  const config::DisplayMode mode = configuration.working.displayMode;
  // Starts as a VGA export without a palette: the VGA case keeps the screen kind, CGA and Hercules
  // keep the null palette.
  overlay::ScreenExport request{
      overlay::kVgaScreen, overlay::overlayText(picture.currentFileName), topLine, nullptr, 0, state.brightnessShift};
  switch (settings.adapterKind) {
    case AdapterKind::Cga:
      request.screen = static_cast<int>(mode) <= 1 ? overlay::kCgaTwoColourScreen : overlay::kCgaFourColourScreen;
      break;
    case AdapterKind::Hercules: request.screen = overlay::kHerculesScreen; break;
    case AdapterKind::Ega: {
      // The 350-line table whatever the line mode in use, as the export reads it.
      const config::EgaPalette& table = ega350TableFor(settings, mode);
      request.screen = overlay::kEgaScreen;
      // The pointer is used after this block ends, so ega350TableFor must return a reference to a
      // table that outlives it.
      request.palette = table.data();
      request.paletteSize = table.size();
      break;
    }
    case AdapterKind::Vga: {
      const config::VgaPalette& table = vgaTableFor(settings, mode);
      request.palette = table.data();
      request.paletteSize = table.size();
      break;
    }
  }
  overlay->exportScreen(request);
}

// `bytes` must lie between 0 and the line length. Left by 1 brings pixels 2 and 3 to the front and
// puts 0 and 1 at the end; right by 1 undoes it.
void rotateLines(files::MemoryImage& image, int bytes, bool left) {
  for (int y = 0; y < files::kImageLines; ++y) {
    const auto line = image.line(y);
    if (left) {
      std::rotate(line.begin(), line.begin() + bytes, line.end());
    } else {
      std::rotate(line.begin(), line.end() - bytes, line.end());
    }
  }
}

void mirrorPicture(files::MemoryImage& image) {
  for (int y = 0; y < files::kImageLines; ++y) {
    const auto line = image.line(y);
    std::reverse(line.begin(), line.end());
    // Reversing the bytes leaves the two pixels inside each in their old order, so the halves are
    // swapped too: 0x12 0x34 becomes 0x34 0x12, then 0x43 0x21.
    for (std::uint8_t& b : line) b = static_cast<std::uint8_t>((b << 4) | (b >> 4));
  }
}

void flipPicture(files::MemoryImage& image) {
  // Half the lines suffice, the last pair being 399 and 400; going on would swap them all back.
  for (int y = 0; y < files::kImageLines / 2; ++y) {
    std::ranges::swap_ranges(image.line(y), image.line(files::kImageLines - 1 - y));
  }
}

void invertPicture(files::MemoryImage& image) {
  for (int bank = 0; bank < files::kBankCount; ++bank) {
    // The complement inverts both pixels at once: 0x2F becomes 0xD0, levels 2 and 15 turning into
    // 13 and 0.
    for (std::uint8_t& b : image.bank(bank)) b = static_cast<std::uint8_t>(~b);
  }
}

}  // namespace korva::display
