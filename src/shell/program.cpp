#include "shell/program.h"

#include "capture/tuning_scope.h"
#include "config/configuration_screen.h"
#include "display/colours_editor.h"
#include "display/display_mode.h"
#include "display/file_manager.h"
#include "display/image_viewer.h"
#include "display/video_layer.h"
#include "display/zoom_viewer.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "shell/capture_command.h"
#include "shell/main_menu.h"

namespace korva::shell {
namespace {
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kBlack = 0;
}  // namespace

Program::Program(platform::Machine& machine, platform::DosFiles& dos, platform::OverlayManager& overlays)
    : machine_(machine),
      dos_(dos),
      overlays_(overlays),
      screen_(machine),
      configuration_(screen_, dos),
      pictureFiles_(screen_, dos, configuration_, state_, autoStart_),
      receiver_(screen_, configuration_, autoStart_) {}

void Program::measureTimingFromPhasing(std::function<void(std::int16_t)> report) {
  receiver_.autoTiming = true;
  receiver_.timingMeasured = std::move(report);
}

void Program::openOverlay() {
  overlay_ = overlay::Overlay::load(overlays_, {screen_, dos_, configuration_, autoStart_, picture_});
  if (overlay_ == nullptr) {
    screen_.console.writeLine("FATAL ERROR:Cannot find overlay file: KORVA.OVR in this directory.");
    machine_.terminate(0);
  }
}

void Program::drawMenu() {
  drawMainMenu(screen_.console, configuration_, state_, autoStart_, picture_);
}

void Program::startUp() {
  screen_.textEntry.menuCursor = 1;
  openOverlay();
  overlay_->startUp();
  state_.filePrefix.clear();
  picture_.currentFileName.clear();
  autoStart_.startToneHeard = false;
  state_.brightnessShift = 0;
  picture_.imageUnsaved = false;
  configuration_.working = config::WorkingValues{};
  configuration_.loadSettings();
  receiver_.demodulator.setDemodulatorPort(configuration_);
}

void Program::run() {
  startUp();
  bool closeRequested = false;
  for (;;) {
    try {
      if (closeRequested) {
        // The window was closed: back to the menu, where the quit command asks what it must.
        closeRequested = false;
        display::leavePictureMode(machine_, configuration_.settings.adapterKind);
        drawMenu();
        quitCommand();
        continue;
      }
      drawMenu();
      ui::KeyCode command = 'C';
      if (screen_.console.keyPressed() || (!autoStart_.autoStartOn && autoStart_.autoStartRemaining == 0)) {
        command =
            screen_.textEntry.selectMenuItem(kMainMenuFirstRow, kMainMenuFirstColumn, kMainMenuWidth, kMainMenuKeys);
      }
      state_.lastKey = command;
      runCommand(command);
    } catch (const platform::CloseRequest&) {
      closeRequested = true;
    }
  }
}

void Program::runCommand(ui::KeyCode command) {
  switch (command) {
    case 'C': captureCommand(); break;
    case 'A': autoStartCommand(); break;
    case 'T': capture::runTuningScope(receiver_, configuration_); break;
    case 'L': lineRateCommand(); break;
    case 'I': iocCommand(); break;
    case 'D': displayModeCommand(); break;
    case 'S': setPrefixCommand(); break;
    case 'P': printCommand(); break;
    case 'V': viewCommand(); break;
    case 'Z': zoomCommand(); break;
    case 'W': writeCommand(); break;
    case 'F': fileManagerCommand(); break;
    case 'H': hardwareCommand(); break;
    case 'Q': quitCommand(); break;
    default: screen_.console.write("\a"); break;  // no command of the menu
  }
}

void Program::captureCommand() {
  ui::AutoStartState& a = autoStart_;
  platform::Console& console = screen_.console;
  if (!a.autoStartOn) a.autoStartRemaining = 0;
  do {
    askUnsavedPicture(screen_, state_, picture_);
    if (state_.lastKey == 'Y') {
      if (a.autoStartOn) {
        console.gotoXY(5, 24);
        console.clearToEndOfLine();
        console.write("\a");
        console.write("Awaiting start tone for fax number " + std::to_string(a.fileNumber + 1) +
                      ".  Press any key to abort.");
        console.writeLine();
        if (!a.startToneHeard) receiver_.awaitStartTone();
        if (console.keyPressed()) state_.lastKey = 'N';
      }
      if (!console.keyPressed()) {
        state_.brightnessShift = 0;
        picture_.imageUnsaved = true;
        picture_.currentFileName.clear();
        receiver_.demodulator.buildGrayTable(configuration_.settings);
        if (a.autoStartOn) machine_.status().setAutoStart(a.fileNumber + 1, "");
        captureForAdapter(receiver_, picture_, state_);
        if (a.autoStartOn) {
          pictureFiles_.autoSave(picture_, a.autoFileStem);
          if (!a.autoFileStem.empty()) machine_.status().setAutoStart(a.fileNumber, picture_.currentFileName);
          --a.autoStartRemaining;
          if (a.autoStartRemaining == 0 && a.quitWhenDone) {
            // The settings file is not written and the screen is left as it is.
            overlay_->shutDown();
            machine_.terminate(0);
          }
        }
      }
    }
    if (a.autoStartOn) {
      a.autoStartOn = a.autoStartRemaining > 0 || a.schedule[0].year != 0;
      if (a.autoStartOn) drawMenu();
    }
  } while (!console.keyPressed() && a.autoStartOn && state_.lastKey != 'N');
  a.autoStartOn = state_.lastKey == 'Y';
  if (!a.autoStartOn) {
    a.autoStartRemaining = 0;
    machine_.status().setAutoStart(0, "");
  }
  state_.lastKey = ' ';
}

void Program::autoStartCommand() {
  if (autoStart_.autoStartOn) {
    autoStart_.autoStartOn = false;
    autoStart_.autoStartRemaining = 0;
    return;
  }
  overlay_->setUpAutoStart(configuration_.screenBackground);
  screen_.textEntry.menuCursor = 2;
}

void Program::lineRateCommand() {
  using config::LineRate;
  switch (configuration_.working.lineRate) {
    case LineRate::Lpm120: configuration_.setLineRate(LineRate::Lpm90, 2); break;
    case LineRate::Lpm90: configuration_.setLineRate(LineRate::Lpm60, 1); break;
    case LineRate::Lpm60: configuration_.setLineRate(LineRate::Lpm240, 1); break;
    case LineRate::Lpm240: configuration_.setLineRate(LineRate::Lpm180, 2); break;
    case LineRate::Lpm180: configuration_.setLineRate(LineRate::Lpm120, 2); break;
  }
}

void Program::iocCommand() {
  // Counted as a signed value so that a factor of 0 read from a damaged file also wraps to 4.
  const int factor = static_cast<int>(configuration_.working.iocFactor) - 1;
  configuration_.working.iocFactor = static_cast<std::uint16_t>(factor < 1 ? 4 : factor);
}

void Program::displayModeCommand() {
  configuration_.working.displayMode =
      display::nextDisplayMode(configuration_.working.displayMode, configuration_.settings.adapterKind);
}

void Program::setPrefixCommand() {
  screen_.console.gotoXY(39, 16);
  screen_.console.write(" ");
  screen_.textEntry.editLine(state_.filePrefix, 30);
  if (!state_.filePrefix.empty() && state_.filePrefix.back() != '\\') state_.filePrefix += '\\';
}

void Program::viewCommand() {
  display::viewPicture(screen_, configuration_, state_, picture_, overlay_.get(), true);
  display::leavePictureMode(machine_, configuration_.settings.adapterKind);
}

void Program::zoomCommand() {
  display::zoomPicture(screen_, configuration_, state_, picture_, overlay_.get(), true);
  display::leavePictureMode(machine_, configuration_.settings.adapterKind);
}

void Program::writeCommand() {
  platform::Console& console = screen_.console;
  console.gotoXY(5, 23);
  console.clearToEndOfLine();
  console.write("Filename ----------> ");
  std::string name = picture_.currentFileName;
  if (!screen_.textEntry.editLine(name, 40)) return;
  pictureFiles_.write(picture_, name, false);
}

void Program::fileManagerCommand() {
  askUnsavedPicture(screen_, state_, picture_);
  if (state_.lastKey != 'Y') return;
  picture_.imageUnsaved = false;
  display::runFileManager(screen_, configuration_, state_, picture_, pictureFiles_, overlay_.get(), dos_);
  state_.brightnessShift = 0;
}

void Program::printCommand() {
  screen_.console.gotoXY(5, 23);
  screen_.console.clearToEndOfLine();
  screen_.console.write("Enter Comment: ");
  std::string comment;
  if (!screen_.textEntry.editLine(comment, 59)) return;
  screen_.console.gotoXY(5, 23);
  screen_.console.clearToEndOfLine();
  screen_.console.write("Printing image.... Press any key to abort.");
  const bool chart = configuration_.working.displayMode == config::DisplayMode::Chart;
  const auto result =
      overlay_->print(configuration_.settings.printerKind, {0, 0, 639, 799, overlay::overlayText(comment), chart});
  if (result) printResult_ = *result;
  if (printResult_ == overlay::kPrinted) return;
  screen_.console.gotoXY(5, 23);
  screen_.console.write("Printer is not ready. Press any key to continue.");
  screen_.console.write("\a");
  screen_.console.writeLine();
  state_.lastKey = screen_.textEntry.getKey();
}

void Program::hardwareCommand() {
  config::configureHardware(screen_, configuration_, [this] {
    display::setUpCustomColours(screen_, configuration_, picture_, state_.brightnessShift);
  });
  receiver_.demodulator.setDemodulatorPort(configuration_);
}

void Program::quitCommand() {
  if (picture_.imageUnsaved) {
    screen_.console.gotoXY(5, 24);
    screen_.console.clearToEndOfLine();
    screen_.console.write("Memory image has not been saved. Do you still wish to quit (Y/N)? ");
    char answer = 0;
    while (answer != 'Y' && answer != 'N') {
      const char c = screen_.console.readKey();
      if (c == 0) {
        screen_.console.readKey();  // an extended key is no answer
        continue;
      }
      answer = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    screen_.console.writeChar(answer);
    state_.lastKey = static_cast<std::uint8_t>(answer);
    if (answer == 'N') return;
  }
  screen_.console.textBackground(kBlack);
  screen_.console.textColor(kWhite);
  overlay_->shutDown();
  configuration_.saveSettingsAtExit();
  screen_.console.clearScreen();
  machine_.terminate(0);
}

}  // namespace korva::shell
