// The receiving side of the program: the demodulator on its serial port, the screen the
// picture arrives on, the settings whose timing it follows and the AutoStart run it serves.
// The capture loop and the waits of unattended reception all work on it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "capture/demodulator.h"

namespace korva::config {
class Configuration;
}
namespace korva::ui {
struct Screen;
struct AutoStartState;
}  // namespace korva::ui

namespace korva::capture {

// The two waits of automatic reception, which listen for a transmitter's start tone and for
// the end of its phasing lines.
class ReceptionWaits {
 public:
  virtual ~ReceptionWaits() = default;
  // Runs on the capture's pixel clock with the demodulator installed; returns when the
  // phasing has ended or a key is waiting (the key is left unread).
  virtual void waitForPhasing() = 0;
  // Returns when the next start tone has been heard or a key is waiting (left unread).
  virtual void awaitStartTone() = 0;
};

class Receiver final : public ReceptionWaits {
 public:
  Receiver(ui::Screen& onScreen, const config::Configuration& withConfiguration, ui::AutoStartState& forAutoStart);

  // The start-tone code's waits (see start_tone.h).
  void waitForPhasing() override;
  void awaitStartTone() override;

  // The pixel clock: waits for the next pixel's instant on pixelDeadline, and moves the
  // deadline by the line correction once a scan line.
  void waitPixel();
  void endScanLine();

  // Timing from the phasing signal, off unless asked for: the phasing wait measures the
  // sender's line and the captures that follow use it in place of the configured one.
  bool autoTiming = false;
  // Told the Timing Correction that matches the measured line (the 120 LPM value of the
  // settings), once per measurement.
  std::function<void(std::int16_t timingCorrection)> timingMeasured;
  // The sender's line as measured, in timer counts of a 120 LPM line.
  std::optional<double> measuredLine120;
  // Takes a measured line at the current line rate.
  void useMeasuredLine(double lineCounts);
  // The counts added to each scan line: the measured line's when there is one.
  std::int16_t lineCorrection() const;

  ui::Screen& screen;
  const config::Configuration& configuration;
  ui::AutoStartState& autoStart;
  Demodulator demodulator;
  // The waits a capture calls: the receiver's own, or stand-ins.
  ReceptionWaits* waits = this;
};

}  // namespace korva::capture
