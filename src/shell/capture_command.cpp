#include "shell/capture_command.h"

#include "capture/capture_loop.h"
#include "config/configuration.h"
#include "display/palettes.h"
#include "display/video_layer.h"
#include "platform/machine.h"
#include "ui/program_state.h"
#include "ui/screen.h"

namespace korva::shell {
namespace {

using config::AdapterKind;
using config::DisplayMode;

constexpr std::uint16_t kEgaPageBytes = 28000;  // 640 x 350 pixels of one plane
constexpr std::uint16_t kVgaPageBytes = 38400;  // 640 x 480

// In write mode 2 with the full bit mask, FFh paints all eight pixels of a byte colour 15.
void fillPlanes(platform::Machine& machine, std::uint16_t bytes) {
  for (std::uint16_t offset = 0; offset < bytes; ++offset) machine.poke(platform::kPlanarSegment, offset, 0xFF);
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
      const display::PaletteChoice choice = display::egaPaletteFor(settings, mode, display::EgaRule::Capture);
      display::setEgaVgaMode(machine, display::biosModeOf(choice.screen));
      fillPlanes(machine, kEgaPageBytes);
      display::setEgaPalette(machine, *choice.egaTable, 0);
      break;
    }
    case AdapterKind::Vga:
      display::setEgaVgaMode(machine, platform::kModeVga480);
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
