// The program itself: start-up, the one-key main command loop and the way out. It owns the
// program-wide state and every subsystem object; app/ builds it on a machine and runs it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "capture/receiver.h"
#include "config/configuration.h"
#include "files/fax_file.h"
#include "files/picture.h"
#include "overlay/overlay.h"
#include "ui/auto_start_state.h"
#include "ui/program_state.h"
#include "ui/screen.h"

namespace korva::platform {
class Machine;
class DosFiles;
class OverlayManager;
}  // namespace korva::platform

namespace korva::shell {

class Program {
 public:
  Program(platform::Machine& machine, platform::DosFiles& dos, platform::OverlayManager& overlays);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Timing from the phasing signal: automatic receptions measure the sender's line during
  // phasing, use it for the captures that follow, and tell `report` the Timing Correction.
  void measureTimingFromPhasing(std::function<void(std::int16_t timingCorrection)> report);

  // Starts the program and runs its command loop. It ends only by platform::ProgramExit.
  [[noreturn]] void run();

 private:
  void startUp();
  void openOverlay();
  void drawMenu();
  void runCommand(ui::KeyCode command);

  void captureCommand();
  void autoStartCommand();
  void lineRateCommand();
  void iocCommand();
  void displayModeCommand();
  void setPrefixCommand();
  void printCommand();
  void writeCommand();
  void fileManagerCommand();
  void viewCommand();
  void zoomCommand();
  void hardwareCommand();
  void quitCommand();

  platform::Machine& machine_;
  platform::DosFiles& dos_;
  platform::OverlayManager& overlays_;
  ui::Screen screen_;
  config::Configuration configuration_;
  ui::ProgramState state_;
  ui::AutoStartState autoStart_;
  files::Picture picture_;  // its four banks are allocated once, here
  files::PictureFiles pictureFiles_;
  capture::Receiver receiver_;
  std::unique_ptr<overlay::Overlay> overlay_;
  std::uint8_t printResult_ = 0;  // the last driver's result; stands when no driver is called
};

}  // namespace korva::shell
