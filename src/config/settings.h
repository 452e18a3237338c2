// The 88-byte settings record kept in KORVA.DAT, its enumerations, and its byte layout.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace korva::config {

enum class AdapterKind : std::uint8_t { Cga = 0, Ega = 1, Hercules = 2, Vga = 3 };
enum class DisplayType : std::uint8_t { CompositeBw = 0, Cga = 1, Ega = 2, Vga = 3, Monochrome = 4, BacklitLcd = 5 };
enum class PrinterKind : std::uint8_t {
  Okidata = 0,
  Epson120 = 1,
  Epson240 = 2,
  Epson24Pin = 3,
  HpLaser150 = 4,
  HpLaser300 = 5
};
enum class LineRate : std::uint8_t { Lpm60 = 0, Lpm90 = 1, Lpm120 = 2, Lpm180 = 3, Lpm240 = 4 };
enum class DisplayMode : std::uint8_t { Monochrome = 0, Chart = 1, Color = 2, BlueGrayScale = 3, CustomColors = 4 };

using EgaPalette = std::array<std::uint8_t, 17>;  // palette registers 0..15, then overscan
using VgaPalette = std::array<std::uint8_t, 48>;  // 16 blue, 16 green, 16 red, 0..63 each

inline constexpr EgaPalette kEgaCustomDefault = {0x00, 0x08, 0x30, 0x03, 0x04, 0x05, 0x38, 0x06, 0x39,
                                                 0x07, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
// The sixteen EGA colours of the 200-line mode ordered by brightness, so that a composite
// monochrome monitor shows sixteen gray steps. The configuration screen puts it into the
// custom palette when an EGA card's display becomes a CGA one.
inline constexpr EgaPalette kEgaComposite200 = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x06, 0x11,
                                                0x07, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
inline constexpr VgaPalette kVgaCustomDefault = {
    // blue
    0x00, 0x1C, 0x00, 0x30, 0x00, 0x30, 0x1C, 0x00, 0x3F, 0x30, 0x1C, 0x3F, 0x1C, 0x3F, 0x1C, 0x3F,
    // green
    0x00, 0x00, 0x1C, 0x30, 0x00, 0x00, 0x1C, 0x30, 0x1C, 0x30, 0x3F, 0x3F, 0x1C, 0x1C, 0x3F, 0x3F,
    // red
    0x00, 0x00, 0x1C, 0x00, 0x30, 0x30, 0x1C, 0x30, 0x1C, 0x30, 0x1C, 0x1C, 0x3F, 0x3F, 0x3F, 0x3F};

// Field by field as stored; values are kept as read, even when out of range.
struct Settings {
  DisplayType displayType = DisplayType::Cga;
  AdapterKind adapterKind = AdapterKind::Cga;
  std::uint16_t whitePeriod = 1140;
  std::uint16_t blackPeriod = 1630;
  std::uint16_t reserved = 0;
  std::int16_t clocksPerPixel = 1864;
  std::int16_t timingCorrection = 260;
  PrinterKind printerKind = PrinterKind::Epson120;
  std::uint8_t printerPort = 1;  // 0..2 = LPT1..LPT3
  std::uint16_t comPort = 1;     // 1..4 = COM1..COM4
  std::uint16_t savedIocFactor = 2;
  EgaPalette customEgaPalette = kEgaCustomDefault;
  VgaPalette customVgaPalette = kVgaCustomDefault;
  std::uint16_t interruptNumber = 4;
  std::uint8_t rtcPresent = 1;
  LineRate savedLineRate = LineRate::Lpm120;
  DisplayMode savedDisplayMode = DisplayMode::Monochrome;

  bool operator==(const Settings&) const = default;
};

inline constexpr std::size_t kSettingsSize = 88;
using SettingsBytes = std::array<std::uint8_t, kSettingsSize>;

SettingsBytes serializeSettings(const Settings& settings);
Settings parseSettings(std::span<const std::uint8_t, kSettingsSize> bytes);

// Names as the screens show them (without the closing bracket); empty for a value outside
// the enumeration.
std::string_view adapterName(AdapterKind kind);
std::string_view displayTypeName(DisplayType type);
std::string_view printerName(PrinterKind kind);
std::string_view lineRateName(LineRate rate);
std::string_view displayModeName(DisplayMode mode, AdapterKind adapter);

// Whether an EGA card runs a display type at 350 lines: every type from EGA on; a Composite/BW
// or CGA display takes 200.
constexpr bool egaShows350Lines(DisplayType type) {
  return type != DisplayType::CompositeBw && type != DisplayType::Cga;
}

}  // namespace korva::config
