// The picture exports: the screen as each adapter shows it and a region of the picture in a
// VGA colour table, as PNG files named after the picture, never replacing a file.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "files/memory_image.h"
#include "overlay/services/print_raster.h"
#include "platform/video/frame.h"

namespace korva::platform {
class Machine;
class DosFiles;
class Console;
}  // namespace korva::platform

namespace korva::overlay {

// The first free name for an export of the picture called `pictureName` (which may hold a
// drive and folders): STEM.PNG, then the stem cut to six characters with 01..99. An empty
// name exports as KORVA.PNG in the current folder. Nothing when every name is taken.
std::optional<std::string> exportFileName(platform::DosFiles& dos, std::string_view pictureName);

// The rectangle of the picture, one PNG pixel per picture pixel, in the colour table (16
// blue, 16 green, 16 red values of 0..63).
platform::Frame regionFrame(const files::MemoryImage& image, PrintArea area, const config::VgaPalette& palette);

// What the region export makes of its four values (see OverlayServices::exportRegion).
PrintArea regionArea(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                     std::uint8_t framed, std::uint16_t lineCount);

// The screens, read from video memory: CGA 640 x 200 in black and white, CGA 320 x 200 in
// the four colours of the palette the BIOS data area records, Hercules 720 x 348, and the
// planar modes of EGA and VGA (`lines` lines of 640 from picture line `topLine`) in the
// sixteen colours given.
platform::Frame cgaTwoColourFrame(platform::Machine& machine);
platform::Frame cgaFourColourFrame(platform::Machine& machine);
platform::Frame herculesFrame(platform::Machine& machine);
platform::Frame planarFrame(platform::Machine& machine, std::uint16_t topLine, int lines,
                            const std::array<std::uint32_t, 16>& colours);

// The sixteen screen colours of gray levels 0..15 with the brightness shift applied, from a
// 350-line EGA palette or a VGA colour table.
std::array<std::uint32_t, 16> egaScreenColours(const config::EgaPalette& palette, std::int16_t shift);
std::array<std::uint32_t, 16> vgaScreenColours(const config::VgaPalette& palette, std::int16_t shift);

// Writes the frame as the export of `pictureName`. A failure is reported with the bell at
// column 5 of row 24 and waits for a key; over a picture the message is drawn into the
// graphics screen and taken away again afterwards. Returns the name written.
std::optional<std::string> writeExport(platform::Console& console, platform::DosFiles& dos,
                                       std::string_view pictureName, const platform::Frame& frame);

}  // namespace korva::overlay
