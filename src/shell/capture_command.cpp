#include "shell/capture_command.h"

#include <string>

#include "capture/start_tone.h"
#include "display/palettes.h"
#include "display/video_layer.h"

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

capture::CaptureContext captureContextOf(CaptureCommandContext& c) {
  return {c.machine, c.console,   c.demodulator, c.configuration, c.stopToneReference,
          c.state,   c.autoStart, c.image,       c.header,        c.waits};
}

}  // namespace

StartToneWaits::StartToneWaits(platform::Machine& machine, platform::Console& console,
                               capture::Demodulator& demodulator, const config::Configuration& configuration,
                               capture::AutoStartState& autoStart, ProgramState& state)
    : machine_(machine),
      console_(console),
      demodulator_(demodulator),
      configuration_(configuration),
      autoStart_(autoStart),
      state_(state) {}

void StartToneWaits::waitForPhasing() {
  capture::StartToneContext context{machine_,       console_,   demodulator_,
                                    configuration_, autoStart_, state_.startToneHeard};
  capture::waitForPhasing(context);
}

void StartToneWaits::awaitStartTone() {
  capture::StartToneContext context{machine_,       console_,   demodulator_,
                                    configuration_, autoStart_, state_.startToneHeard};
  capture::awaitStartTone(context);
}

KeyCode askUnsavedPicture(platform::Console& console, TextEntry& textEntry, ProgramState& state) {
  if (!state.imageUnsaved) {
    state.lastKey = 'Y';
    return state.lastKey;
  }
  console.gotoXY(5, 24);
  console.clearToEndOfLine();
  console.write("\a");
  console.write("The current memory image is not saved. Do you wish to proceed (Y/N)? ");
  KeyCode answer = 0;
  while (answer != 'Y' && answer != 'N') answer = textEntry.getKey();
  state.lastKey = answer;
  return answer;
}

void captureForAdapter(CaptureCommandContext& c) {
  const config::Settings& settings = c.configuration.settings;
  const DisplayMode mode = c.configuration.working.displayMode;
  const std::uint16_t passes = c.configuration.working.iocFactor;
  capture::CaptureContext context = captureContextOf(c);
  switch (settings.adapterKind) {
    case AdapterKind::Cga:
      switch (mode) {
        case DisplayMode::Monochrome: capture::captureCgaMonochrome(context, passes); break;
        case DisplayMode::Chart: capture::captureCgaChart(context, passes); break;
        default: capture::captureCgaColor(context, passes); break;
      }
      break;
    case AdapterKind::Hercules:
      if (mode == DisplayMode::Monochrome) {
        capture::captureHerculesMonochrome(context, passes);
      } else if (mode == DisplayMode::Chart) {
        capture::captureHerculesChart(context, passes);
      } else {
        // No member draws colours on Hercules, so nothing is received. No key ended a
        // capture either: the question's Y must not be taken for one and switch AutoStart on.
        c.state.lastKey = ' ';
      }
      break;
    case AdapterKind::Ega: {
      const display::PaletteChoice choice = display::egaPaletteFor(settings, mode, display::EgaRule::Capture);
      display::setEgaVgaMode(c.machine, display::biosModeOf(choice.screen));
      fillPlanes(c.machine, kEgaPageBytes);
      display::setEgaPalette(c.machine, *choice.egaTable, 0);
      break;
    }
    case AdapterKind::Vga:
      display::setEgaVgaMode(c.machine, platform::kModeVga480);
      fillPlanes(c.machine, kVgaPageBytes);
      display::setVgaPalette(c.machine, display::vgaTableFor(settings, mode), 0);
      break;
    default: return;  // an adapter outside the four has no capture
  }
  if (settings.adapterKind == AdapterKind::Ega || settings.adapterKind == AdapterKind::Vga) {
    capture::captureEgaVga(context, passes);
  }
  display::leavePictureMode(c.machine, settings.adapterKind);
}

void captureCommand(CaptureCommandContext& c) {
  capture::AutoStartState& a = c.autoStart;
  if (!a.autoStartOn) a.autoStartRemaining = 0;
  do {
    askUnsavedPicture(c.console, c.textEntry, c.state);
    if (c.state.lastKey == 'Y') {
      if (a.autoStartOn) {
        c.console.gotoXY(5, 24);
        c.console.clearToEndOfLine();
        c.console.write("\a");
        c.console.write("Awaiting start tone for fax number " + std::to_string(a.fileNumber + 1) +
                        ".  Press any key to abort.");
        c.console.writeLine();
        if (!c.state.startToneHeard) c.waits.awaitStartTone();
        if (c.console.keyPressed()) c.state.lastKey = 'N';
      }
      if (!c.console.keyPressed()) {
        c.state.brightnessShift = 0;
        c.state.imageUnsaved = true;
        c.state.currentFileName.clear();
        c.demodulator.buildGrayTable(c.configuration.settings);
        captureForAdapter(c);
        if (a.autoStartOn) {
          files::autoSaveFaxFile(c.faxContext, a.autoFileStem);
          --a.autoStartRemaining;
          if (a.autoStartRemaining == 0 && a.quitWhenDone) {
            // The settings file is not written and the screen is left as it is.
            c.shutDown();
            c.machine.terminate(0);
          }
        }
      }
    }
    if (a.autoStartOn) {
      a.autoStartOn = a.autoStartRemaining > 0 || a.schedule[0].year != 0;
      if (a.autoStartOn) c.redrawMenu();
    }
  } while (!c.console.keyPressed() && a.autoStartOn && c.state.lastKey != 'N');
  a.autoStartOn = c.state.lastKey == 'Y';
  if (!a.autoStartOn) a.autoStartRemaining = 0;
  c.state.lastKey = ' ';
}

}  // namespace korva::shell
