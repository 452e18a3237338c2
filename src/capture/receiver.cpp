/*
 * Keeps the pixel clock of a reception and fits it to the sender's line. Each pixel wait advances
 * one shared deadline, and the end of a scan line shifts that deadline by a correction too small
 * to spread over 640 pixels. The phasing wait may supply a measured line, which from then on
 * replaces the configured correction.
 */
#include "capture/receiver.h"

#include <cmath>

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

// A positive correction is subtracted yet lengthens the line, since the timer counts down; the
// 16-bit wrap is expected.
void Receiver::endScanLine() {
  demodulator.pixelDeadline = platform::wrapDifference16(
      demodulator.pixelDeadline, static_cast<std::uint16_t>(lineCorrection()));
}

namespace {
constexpr double kReferenceLpm = 120;
constexpr int kLinePixels = 640;
}  // namespace

void Receiver::useMeasuredLine(double lineCounts) {
  const int lpm = config::linesPerMinute(configuration.working.lineRate);
  if (lpm == 0) return;
  // Scaled to 120 LPM so that it survives a change of line rate: 2,386,000 counts at 60 LPM become
  // 1,193,000, which with 1864 clocks per pixel reports a correction of 40.
  measuredLine120 = lineCounts * lpm / kReferenceLpm;
  const double correction = *measuredLine120 - kLinePixels * static_cast<double>(configuration.settings.clocksPerPixel);
  if (timingMeasured) timingMeasured(static_cast<std::int16_t>(std::lround(correction)));
}

std::int16_t Receiver::lineCorrection() const {
  const int lpm = config::linesPerMinute(configuration.working.lineRate);
  // A rate of 0 would divide by zero below.
  if (!measuredLine120 || lpm == 0) return configuration.working.lineCorrection;
  const double line = *measuredLine120 * kReferenceLpm / lpm;
  return static_cast<std::int16_t>(std::lround(line - kLinePixels * static_cast<double>(configuration.working.pixelClocks)));
}

}  // namespace korva::capture
