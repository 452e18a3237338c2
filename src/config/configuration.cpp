/*
 * Keeps the settings record in step with its file and turns it into the values the rest of the
 * program works with. loadSettings() fills the record, copies the saved menu choices and timing
 * into the working values, then calls deriveFromSettings() for ports, screen style, display
 * adapter and line timing. Code that changes the record afterwards has to call
 * deriveFromSettings() again for these to follow. Line rate and IOC factor live in the working
 * values while the program runs and return to the record only in saveSettingsAtExit().
 */
#include "config/configuration.h"

#include "platform/bios/bios_data_area.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "platform/pc/video_segments.h"
#include "ui/screen.h"

namespace korva::config {

std::optional<std::uint16_t> uartBaseOf(std::uint16_t comPort) {
  // Port 0 must be turned away here, as the index below would wrap.
  if (comPort < 1 || comPort > platform::kComPorts) return std::nullopt;
  return platform::kComBases[comPort - 1u];
}

std::string printerDeviceOf(std::uint8_t printerPort) {
  std::string device = "LPT1";
  // Only the digit is replaced: port 0 gives LPT1, port 2 gives LPT3. The result is a digit for
  // ports 0 to 8.
  device[3] = static_cast<char>('1' + printerPort);
  return device;
}

bool Configuration::readRecord(std::string_view name, Settings& into) {
  const auto opened = dos_.open(name, platform::DosAccess::Read);
  if (!opened.ok()) return false;
  SettingsBytes bytes{};
  const auto got = dos_.read(opened.value, bytes);
  // The file is closed before the result is judged, so a failed or short read leaves no handle
  // open; `into` changes only after a full record.
  dos_.close(opened.value);
  if (!got.ok() || got.value < kSettingsSize) return false;
  into = parseSettings(bytes);
  return true;
}

bool Configuration::writeSettings() {
  const auto created = dos_.create(kSettingsFileName);
  if (!created.ok()) return false;
  const SettingsBytes bytes = serializeSettings(settings);
  const auto wrote = dos_.write(created.value, bytes);
  const platform::DosError closed = dos_.close(created.value);
  // DOS reports a full disk as a short count without an error, so the count is compared too.
  return wrote.ok() && wrote.value == kSettingsSize && closed == platform::DosError::None;
}

void Configuration::writeDefaultSettings() {
  settings = Settings{};
  const std::uint8_t model =
      screen_.machine.memory().read8(platform::bda::kRomSegment, platform::bda::kModelByteOffset);
  // An AT's model byte 0xFC gives 1; a PC's 0xFF and an XT's 0xFE give 0. This follows the reset
  // to defaults, which would overwrite it.
  settings.rtcPresent = model < 0xFD ? 1 : 0;
  writeSettings();  // a failure is not reported: the program goes on with the record in memory
}

void Configuration::loadSettings() {
  if (!readRecord(kSettingsFileName, settings)) writeDefaultSettings();
  // The working values are filled before deriveFromSettings(), because deriveLineValues() reads
  // the working rate and timing as its input.
  working.pixelClocks = settings.clocksPerPixel;
  working.lineCorrection = settings.timingCorrection;
  working.displayMode = settings.savedDisplayMode;
  working.iocFactor = settings.savedIocFactor;
  working.lineRate = settings.savedLineRate;
  deriveFromSettings();
}

void Configuration::deriveFromSettings() {
  demodulatorBase = uartBaseOf(settings.comPort);
  printerDevice = printerDeviceOf(settings.printerPort);
  tuningScopeAdapter = settings.adapterKind;

  const bool dark = settings.displayType == DisplayType::CompositeBw ||
                    settings.displayType == DisplayType::BacklitLcd || settings.adapterKind == AdapterKind::Hercules;
  screenBackground = dark ? 0 : 1;

  switch (settings.adapterKind) {
    default:  // an adapter the program does not know is run as a VGA
    case AdapterKind::Vga: displayLines = 480; break;
    case AdapterKind::Ega: displayLines = egaShows350Lines(settings.displayType) ? 350 : 200; break;
    case AdapterKind::Hercules: displayLines = 348; break;
    case AdapterKind::Cga: displayLines = settings.displayType == DisplayType::BacklitLcd ? 200 : 400; break;
  }

  const bool hercules = settings.adapterKind == AdapterKind::Hercules;
  const bool plainBar =
      hercules || settings.displayType == DisplayType::CompositeBw || settings.displayType == DisplayType::BacklitLcd;
  screen_.style.screenBackground = screenBackground;
  // The same three cases as the dark background, so the attributes match it: 0x0F is white on
  // black, 0x1F white on blue.
  screen_.style.barAttribute = plainBar ? 0x70 : 0x71;
  screen_.style.normalAttribute = plainBar ? 0x0F : 0x1F;
  screen_.style.textSegment = hercules ? platform::kMonoTextSegment : platform::kColourTextSegment;

  // Starting from VGA gives an unknown adapter kind the same card as the 480 lines chosen above.
  platform::DisplayAdapter fitted = platform::DisplayAdapter::Vga;
  switch (settings.adapterKind) {
    case AdapterKind::Cga: fitted = platform::DisplayAdapter::Cga; break;
    case AdapterKind::Ega: fitted = platform::DisplayAdapter::Ega; break;
    case AdapterKind::Hercules: fitted = platform::DisplayAdapter::Hercules; break;
    case AdapterKind::Vga: break;
  }
  // The card is fitted only when it differs, so deriving again with an unchanged adapter leaves
  // the present one in place.
  if (screen_.machine.displayAdapter() != fitted) screen_.machine.fitDisplayAdapter(fitted);
  deriveLineValues();
}

// The rate is stored first because deriveLineValues() reads it from there; the record itself is
// not touched.
void Configuration::setLineRate(LineRate rate, std::uint16_t iocFactor) {
  working.lineRate = rate;
  working.iocFactor = iocFactor;
  deriveLineValues();
}

void Configuration::deriveLineValues() {
  // The current working timing goes in beside the record's, and the result then replaces it.
  const LineTiming timing = deriveLineTiming(working.lineRate, settings.clocksPerPixel, settings.timingCorrection,
                                             {working.pixelClocks, working.lineCorrection});
  working.pixelClocks = timing.pixelClocks;
  working.lineCorrection = timing.lineCorrection;
  buildStopToneReference(stopToneReference, working.lineRate);
}

void Configuration::saveSettingsAtExit() {
  Settings onDisk;
  // When the file cannot be read, the record in memory is kept and written, unsaved changes
  // included. Otherwise levels moved in the tuning scope are lost here unless writeSettings()
  // stored them earlier.
  if (readRecord(kSettingsFileName, onDisk)) settings = onDisk;
  settings.savedIocFactor = working.iocFactor;
  settings.savedDisplayMode = working.displayMode;
  settings.savedLineRate = working.lineRate;
  writeSettings();
}

}  // namespace korva::config
