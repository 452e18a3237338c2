#include "config/configuration.h"

#include "platform/bios/bios_data_area.h"
#include "platform/pc/video_segments.h"
#include "platform/pc/wrap16.h"

namespace korva::config {

LineTiming deriveLineTiming(LineRate rate, std::int16_t c, std::int16_t t, LineTiming current) {
  // A rate's line lasts p/q of the 120 LPM line. Products wrap to 16 bits before the
  // division, as in the program's integer arithmetic, and the counts that dividing the pixel
  // clock drops (640 x remainder / q) go back into the line, so the line keeps its length.
  int p = 1;
  int q = 1;
  switch (rate) {
    case LineRate::Lpm60: p = 2; break;
    case LineRate::Lpm90: p = 4; q = 3; break;
    case LineRate::Lpm120: break;
    case LineRate::Lpm180: p = 2; q = 3; break;
    case LineRate::Lpm240: q = 2; break;
    default: return current;
  }
  using platform::wrapToInt16;
  const int scaledPixel = wrapToInt16(p * c);
  const int dropped = (scaledPixel % q) * 640 / q;
  return {wrapToInt16(scaledPixel / q), wrapToInt16(wrapToInt16(p * t) / q + dropped)};
}

std::optional<std::uint16_t> uartBaseOf(std::uint16_t comPort) {
  if (comPort < 1 || comPort > platform::kComPorts) return std::nullopt;
  return platform::kComBases[comPort - 1u];
}

bool Configuration::readRecord(std::string_view name, Settings& into) {
  const auto opened = dos_.open(name, platform::DosAccess::Read);
  if (!opened.ok()) return false;
  SettingsBytes bytes{};
  const auto got = dos_.read(opened.value, bytes);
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
  return wrote.ok() && wrote.value == kSettingsSize && closed == platform::DosError::None;
}

void Configuration::writeDefaultSettings() {
  settings = Settings{};
  const std::uint8_t model = machine_.memory().read8(platform::bda::kRomSegment, platform::bda::kModelByteOffset);
  settings.rtcPresent = model < 0xFD ? 1 : 0;
  writeSettings();  // a failure is not reported: the program goes on with the record in memory
}

void Configuration::loadSettings() {
  if (!readRecord(kSettingsFileName, settings)) writeDefaultSettings();
  working.pixelClocks = settings.clocksPerPixel;
  working.lineCorrection = settings.timingCorrection;
  working.displayMode = settings.savedDisplayMode;
  working.iocFactor = settings.savedIocFactor;
  working.lineRate = settings.savedLineRate;
  deriveFromSettings();
}

void Configuration::deriveFromSettings() {
  demodulatorBase = uartBaseOf(settings.comPort);
  printerDevice = "LPT1";
  printerDevice[3] = static_cast<char>('1' + settings.printerPort);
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
  const bool plainBar = hercules || settings.displayType == DisplayType::CompositeBw ||
                        settings.displayType == DisplayType::BacklitLcd;
  screenStyle.screenBackground = screenBackground;
  screenStyle.barAttribute = plainBar ? 0x70 : 0x71;
  screenStyle.normalAttribute = plainBar ? 0x0F : 0x1F;
  screenStyle.textSegment = hercules ? platform::kMonoTextSegment : platform::kColourTextSegment;

  platform::DisplayAdapter fitted = platform::DisplayAdapter::Vga;
  switch (settings.adapterKind) {
    case AdapterKind::Cga: fitted = platform::DisplayAdapter::Cga; break;
    case AdapterKind::Ega: fitted = platform::DisplayAdapter::Ega; break;
    case AdapterKind::Hercules: fitted = platform::DisplayAdapter::Hercules; break;
    case AdapterKind::Vga: break;
  }
  if (machine_.displayAdapter() != fitted) machine_.fitDisplayAdapter(fitted);
}

void Configuration::saveSettingsAtExit() {
  Settings onDisk;
  if (readRecord(kSettingsFileName, onDisk)) settings = onDisk;
  settings.savedIocFactor = working.iocFactor;
  settings.savedDisplayMode = working.displayMode;
  settings.savedLineRate = working.lineRate;
  writeSettings();
}

}  // namespace korva::config
