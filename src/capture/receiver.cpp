#include "capture/receiver.h"

#include "capture/start_tone.h"
#include "config/configuration.h"
#include "platform/machine.h"
#include "platform/pc/tick_wait.h"
#include "platform/pc/wrap16.h"
#include "ui/screen.h"

namespace korva::capture {

Receiver::Receiver(ui::Screen& onScreen, const config::Configuration& withConfiguration,
                   ui::AutoStartState& forAutoStart)
    : screen(onScreen), configuration(withConfiguration), autoStart(forAutoStart), demodulator(onScreen.machine) {}

void Receiver::waitForPhasing() {
  screen.machine.status().setState(platform::ReceptionState::Phasing);
  capture::waitForPhasing(*this);
}

void Receiver::awaitStartTone() {
  screen.machine.status().setState(platform::ReceptionState::AwaitingStartTone);
  capture::awaitStartTone(*this);
}

void Receiver::waitPixel() {
  platform::waitTick(screen.machine, demodulator.pixelDeadline, configuration.working.pixelClocks);
}

void Receiver::endScanLine() {
  demodulator.pixelDeadline = platform::wrapDifference16(
      demodulator.pixelDeadline, static_cast<std::uint16_t>(configuration.working.lineCorrection));
}

}  // namespace korva::capture
