#include "shell/capture_command.h"

#include "capture/capture_loop.h"
#include "config/configuration.h"
#include "platform/machine.h"
#include "ui/program_state.h"
#include "ui/screen.h"
#include "display/palettes.h"
#include "display/video_layer.h"

namespace korva::shell {
namespace {

using config::AdapterKind;
using config::DisplayMode;
using config::DisplayType;

constexpr std::uint16_t kEgaPageBytes = 28000;  // 640 x 350 pixels of one plane
constexpr std::uint16_t kVgaPageBytes = 38400;  // 640 x 480
constexpr std::uint8_t kEga200Mode = 0x0E;
constexpr std::uint8_t kEga350Mode = 0x10;
constexpr std::uint8_t kVga480Mode = 0x12;

// In write mode 2 with the full bit mask, FFh paints all eight pixels of a byte colour 15.
void fillPlanes(platform::Machine& machine, std::uint16_t bytes) {
  for (std::uint16_t offset = 0; offset < bytes; ++offset) machine.poke(display::kPlanarSegment, offset, 0xFF);
}

// The capture shows every display mode of a Composite/BW display with its own table.
const config::EgaPalette& egaPaletteFor(const config::Settings& settings, DisplayMode mode, bool lines350) {
  if (settings.displayType == DisplayType::CompositeBw) return display::kEgaComposite200;
  return lines350 ? display::ega350TableFor(settings, mode) : display::ega200TableFor(settings, mode);
}

}  // namespace

ui::KeyCode askUnsavedPicture(ui::Screen& screen, ui::ProgramState& state, const files::Picture& picture) {
  platform::Console& console = screen.console;
  if (!picture.imageUnsaved) {
    state.lastKey = 'Y';
    return state.lastKey;
  }
  console.gotoXY(5, 24);
  console.clearToEndOfLine();
  console.write("\a");
  console.write("The current memory image is not saved. Do you wish to proceed (Y/N)? ");
  ui::KeyCode answer = 0;
  while (answer != 'Y' && answer != 'N') answer = screen.textEntry.getKey();
  state.lastKey = answer;
  return answer;
}

void captureForAdapter(capture::Receiver& receiver, files::Picture& picture, ui::ProgramState& state) {
  const config::Settings& settings = receiver.configuration.settings;
  const DisplayMode mode = receiver.configuration.working.displayMode;
  const std::uint16_t passes = receiver.configuration.working.iocFactor;
  platform::Machine& machine = receiver.screen.machine;
  switch (settings.adapterKind) {
    case AdapterKind::Cga:
      switch (mode) {
        case DisplayMode::Monochrome: state.lastKey = capture::captureCgaMonochrome(receiver, picture, passes); break;
        case DisplayMode::Chart: state.lastKey = capture::captureCgaChart(receiver, picture, passes); break;
        default: state.lastKey = capture::captureCgaColor(receiver, picture, passes); break;
      }
      break;
    case AdapterKind::Hercules:
      if (mode == DisplayMode::Monochrome) {
        state.lastKey = capture::captureHerculesMonochrome(receiver, picture, passes);
      } else if (mode == DisplayMode::Chart) {
        state.lastKey = capture::captureHerculesChart(receiver, picture, passes);
      } else {
        // No member draws colours on Hercules, so nothing is received. No key ended a
        // capture either: the question's Y must not be taken for one and switch AutoStart on.
        state.lastKey = ' ';
      }
      break;
    case AdapterKind::Ega: {
      // Every display type from EGA on gets the 350-line mode, whatever the viewers choose.
      const bool lines350 =
          settings.displayType != DisplayType::CompositeBw && settings.displayType != DisplayType::Cga;
      display::setEgaVgaMode(machine, lines350 ? kEga350Mode : kEga200Mode);
      fillPlanes(machine, kEgaPageBytes);
      display::setEgaPalette(machine, egaPaletteFor(settings, mode, lines350), 0);
      break;
    }
    case AdapterKind::Vga:
      display::setEgaVgaMode(machine, kVga480Mode);
      fillPlanes(machine, kVgaPageBytes);
      display::setVgaPalette(machine, display::vgaTableFor(settings, mode), 0);
      break;
    default: return;  // an adapter outside the four has no capture
  }
  if (settings.adapterKind == AdapterKind::Ega || settings.adapterKind == AdapterKind::Vga) {
    state.lastKey = capture::captureEgaVga(receiver, picture, passes);
  }
  display::leavePictureMode(machine, settings.adapterKind);
}

}  // namespace korva::shell
