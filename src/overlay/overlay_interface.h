// The one meeting point of the program and its overlay module KORVA.OVR: a C-compatible
// table of entry points that the module exports, and the program's services that it hands
// the module when it opens it. The module's code calls the program's own code for the
// screen, the files and the machine, so the table carries an identity of every header
// both sides are built from, and the program refuses a module built from other ones.
#pragma once
#include <cstddef>
#include <cstdint>

namespace korva::platform {
class DosFiles;
}
namespace korva::config {
class Configuration;
}
namespace korva::files {
struct Picture;
}
namespace korva::ui {
struct Screen;
struct AutoStartState;
}  // namespace korva::ui

namespace korva::overlay {

// What the program hands the module; everything outlives it. Through the screen the module
// reaches the console, the keys and text entry, video memory, the printer ports and the clock.
struct ProgramServices {
  ui::Screen& screen;
  platform::DosFiles& dos;
  config::Configuration& configuration;  // printerDevice, displayLines, the palettes
  ui::AutoStartState& autoStart;         // the schedule the set-up fills and the start-up restores
  const files::Picture& picture;         // what is printed and exported, to its line count
};

extern "C" {

// Text handed across: not terminated, `size` bytes at `data`.
struct OverlayText {
  const char* data;
  std::size_t size;
};

// A rectangle of the picture for a printer driver: left column, top line and two extents (a
// width and a height, or the last column and line as the main menu passes them), with the
// comment above it; `chart` prints black and white.
struct PrintRequest {
  std::uint16_t left;
  std::uint16_t top;
  std::uint16_t extent1;
  std::uint16_t extent2;
  OverlayText comment;
  std::uint8_t chart;
};

// The screen as each adapter shows it.
enum ExportedScreen : std::uint8_t {
  kCgaTwoColourScreen = 0,
  kCgaFourColourScreen = 1,
  kHerculesScreen = 2,
  kEgaScreen = 3,  // palette: the 17-byte 350-line EGA palette
  kVgaScreen = 4,  // palette: the 48-byte VGA colour table
};

// The screen export: the screen as shown, as a PNG file named after `fileName`. EGA and VGA
// take the first picture line shown, the palette and the brightness shift.
struct ScreenExport {
  std::uint8_t screen;  // an ExportedScreen
  OverlayText fileName;
  std::uint16_t topLine;
  const std::uint8_t* palette;
  std::size_t paletteSize;
  std::int16_t brightnessShift;
};

// The region export: a part of the picture in the 48-byte VGA colour table as a PNG file.
// With `framed` 0 the whole picture; with 1 the four values are the left column, the top
// line, the width in 256ths of 640 pixels and the height in 256ths of 480 lines.
struct RegionExport {
  OverlayText fileName;
  std::uint16_t left;
  std::uint16_t top;
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t framed;
  const std::uint8_t* palette;
};

// The drivers' result: 0 when the picture was printed; kNoDriver when the printer kind has
// none, so that nothing was called.
inline constexpr std::uint16_t kPrinted = 0;
inline constexpr std::uint16_t kPrinterNotReady = 1;
inline constexpr std::uint16_t kPrintAborted = 2;  // a key was pressed while printing
inline constexpr std::uint16_t kNoDriver = 0x100;

struct OverlayTable {
  std::uint64_t interfaceId;  // must equal the program's kInterfaceId
  // Opens the module's services on the program's; null when they cannot be opened.
  void* (*open)(ProgramServices* services);
  void (*close)(void* module);
  // Once at start-up, before the program's own state and the settings are set up.
  void (*startUp)(void* module);
  // At Quit before the settings are saved, and before an AutoStart run ends the program.
  void (*shutDown)(void* module);
  // The AutoStart set-up screen; returns in text mode.
  void (*setUpAutoStart)(void* module, std::uint16_t screenBackground);
  // The driver of the printer kind (the settings' printerKind) prints the request to the
  // LPT port named by printerDevice and stops at a key.
  std::uint16_t (*print)(void* module, std::uint8_t printerKind, const PrintRequest* request);
  void (*exportScreen)(void* module, const ScreenExport* request);
  void (*exportRegion)(void* module, const RegionExport* request);
};

// The module's one exported entry point, found by name when it is loaded.
using OverlayTableFunction = const OverlayTable* (*)();
inline constexpr const char* kOverlayTableSymbol = "korva_overlay_table";

}  // extern "C"

}  // namespace korva::overlay
