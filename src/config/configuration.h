// The settings in memory, the settings file KORVA.DAT (read or created at start-up, rewritten
// at exit with the main menu's values), and the working values derived from the record.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/line_timing.h"
#include "config/settings.h"

namespace korva::platform {
class DosFiles;
}
namespace korva::ui {
struct Screen;
}

namespace korva::config {

inline constexpr std::string_view kSettingsFileName = "KORVA.DAT";

// The main menu's working values; one scan line lasts 640 x pixelClocks + lineCorrection
// timer counts.
struct WorkingValues {
  LineRate lineRate = LineRate::Lpm120;
  std::uint16_t iocFactor = 2;
  DisplayMode displayMode = DisplayMode::Monochrome;
  std::int16_t pixelClocks = 0;
  std::int16_t lineCorrection = 0;
};

// UART base address of COM1..COM4, or nothing for another port number.
std::optional<std::uint16_t> uartBaseOf(std::uint16_t comPort);
// The printer device of a printer port: "LPT1" with its digit 1 + port.
std::string printerDeviceOf(std::uint8_t printerPort);

class Configuration {
 public:
  // The settings decide the screen's menu style and the machine's display adapter.
  Configuration(ui::Screen& screen, platform::DosFiles& dos) : screen_(screen), dos_(dos) {}

  // Reads KORVA.DAT, or writes the defaults when it is missing or short, and derives every
  // working value from the record.
  void loadSettings();
  // Re-reads the file (dropping changes not made permanent), stores the main menu's line
  // rate, IOC and display mode in it and writes it back.
  void saveSettingsAtExit();
  // Writes the whole record; false when the file could not be written.
  bool writeSettings();
  // Recomputes the values that follow the record (the line timing among them), sets the
  // screen's style and fits the machine's display adapter.
  void deriveFromSettings();
  // The main menu's line rate and IOC factor, with the line timing and the stop-tone
  // reference that follow from the rate.
  void setLineRate(LineRate rate, std::uint16_t iocFactor);

  Settings settings;
  WorkingValues working;
  std::string printerDevice = "LPT2";
  std::uint8_t screenBackground = 1;
  std::uint16_t displayLines = 400;
  AdapterKind tuningScopeAdapter = AdapterKind::Cga;
  std::optional<std::uint16_t> demodulatorBase;
  StopToneReference stopToneReference{};

 private:
  bool readRecord(std::string_view name, Settings& into);
  void writeDefaultSettings();
  void deriveLineValues();

  ui::Screen& screen_;
  platform::DosFiles& dos_;
};

}  // namespace korva::config
