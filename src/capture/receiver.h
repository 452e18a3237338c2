// The receiving side of the program: the demodulator on its serial port, the screen the
// picture arrives on, the settings whose timing it follows and the AutoStart run it serves.
// The capture loop and the waits of unattended reception all work on it.
#pragma once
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

  ui::Screen& screen;
  const config::Configuration& configuration;
  ui::AutoStartState& autoStart;
  Demodulator demodulator;
  // The waits a capture calls: the receiver's own, or stand-ins.
  ReceptionWaits* waits = this;
};

}  // namespace korva::capture
