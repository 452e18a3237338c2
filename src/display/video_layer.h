// The thin layer between the picture logic and the graphics cards: picture modes, palettes,
// pixel access to video memory, the display start for hardware scrolling, and the way back
// to text. Everything goes through the machine's BIOS services, ports and memory.
#pragma once
#include <cstdint>

#include "config/settings.h"
#include "display/palettes.h"
#include "platform/machine.h"
#include "platform/pc/ega_vga.h"
#include "platform/pc/hercules.h"
#include "platform/pc/video_segments.h"

namespace korva::display {

inline constexpr int kHerculesMarginBytes = 5;  // the 640-pixel picture is centred on 720

// EGA/VGA registers: one graphics controller register (index to 3CEh, value to 3CFh), and
// the sequencer's map mask, the planes a write reaches (bit p: plane p).
void setGraphicsRegister(platform::Machine& machine, std::uint8_t index, std::uint8_t value);
void setMapMask(platform::Machine& machine, std::uint8_t planes);

// Mode operations.
void setCgaTwoColourMode(platform::Machine& machine);
void setCgaFourColourMode(platform::Machine& machine);
// n = displayMode - 2 (0..2): palette and intensity as the BIOS mode allows.
void selectCgaPalette(platform::Machine& machine, int n);
void setHerculesGraphics(platform::Machine& machine);
void setHerculesText(platform::Machine& machine);
// mode is 0Eh, 10h or 12h; leaves write mode 2 selected.
void setEgaVgaMode(platform::Machine& machine, std::uint8_t mode);

// Palette operations; `shift` is the brightness shift, register i showing level i + shift
// limited to 0..15.
void setEgaPalette(platform::Machine& machine, const config::EgaPalette& table, int shift);
void setVgaPalette(platform::Machine& machine, const config::VgaPalette& table, int shift);

// The mode and palette of paletteFor(settings, mode); the CGA four-colour palette itself is
// selected by its renderer.
void setPictureMode(platform::Machine& machine, const config::Settings& settings, config::DisplayMode mode,
                    std::int16_t brightnessShift);
// Reloads only the palette (EGA and VGA), as a change of brightness or display mode needs;
// does nothing on CGA and Hercules, whose renderers carry the shift.
void loadPicturePalette(platform::Machine& machine, const PaletteChoice& choice, std::int16_t brightnessShift);
// Back to text: Hercules through its registers, the others through BIOS mode 3.
void leavePictureMode(platform::Machine& machine, config::AdapterKind adapter);

// Pixel operations.
void plotHercules(platform::Machine& machine, int x, int y, int on);
void plotEgaVga(platform::Machine& machine, int x, int y, std::uint8_t colour);
void xorEgaVgaPixel(platform::Machine& machine, int x, int y);
void setDisplayStart(platform::Machine& machine, std::uint16_t x, std::uint16_t line);

}  // namespace korva::display
