/*
 * Puts CGA, Hercules, EGA and VGA cards into picture modes, loads palettes, plots pixels and
 * returns to text. setPictureMode asks paletteFor which screen fits the settings, sets that mode
 * and, on EGA and VGA, hands the same choice to loadPicturePalette. The planar pixel functions
 * lean on what the card's registers hold: they need the write mode 2 that setEgaVgaMode selects
 * and all planes enabled in the map mask.
 */
#include "display/video_layer.h"

#include <algorithm>
#include <array>

#include "platform/bios/bios_data_area.h"

namespace korva::display {

using platform::Machine;

namespace {

constexpr std::array<std::uint8_t, 12> kHerculesGraphicsCrtc = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                                                0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
constexpr std::array<std::uint8_t, 12> kHerculesTextCrtc = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                                            0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

// Equipment word bits 4..5 := 10b, an 80-column colour display, so the BIOS sets CGA modes.
void markColourEquipment(Machine& machine) {
  const auto low = machine.peek(platform::bda::kSegment, platform::bda::kEquipmentWord);
  machine.poke(platform::bda::kSegment, platform::bda::kEquipmentWord, static_cast<std::uint8_t>((low & ~0x30) | 0x20));
}

void writeHerculesCrtc(Machine& machine, const std::array<std::uint8_t, 12>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    machine.out(platform::hercules_port::kCrtcIndex, static_cast<std::uint8_t>(i));
    machine.out(platform::hercules_port::kCrtcData, values[i]);
  }
}

int shiftedLevel(int level, int shift) {
  return std::clamp(level + shift, 0, 15);
}

}  // namespace

void setGraphicsRegister(Machine& machine, std::uint8_t index, std::uint8_t value) {
  machine.out(platform::ega_port::kGraphicsIndex, index);
  machine.out(platform::ega_port::kGraphicsData, value);
}

// The mask stays in force until the next call, and the pixel functions do not set it, so code that
// narrows it must put back 0x0F afterwards.
void setMapMask(Machine& machine, std::uint8_t planes) {
  machine.out(platform::ega_port::kSequencerIndex, platform::kSequencerMapMask);
  machine.out(platform::ega_port::kSequencerData, planes);
}

void setCgaTwoColourMode(Machine& machine) {
  markColourEquipment(machine);
  machine.video().setMode(platform::kModeCga640);
  machine.video().setCgaPalette(0x01, 0x00);
  machine.video().setCgaPalette(0x00, 0x0F);
  machine.video().setMode(platform::kModeCga640);
}

void setCgaFourColourMode(Machine& machine) {
  markColourEquipment(machine);
  machine.video().setMode(platform::kModeCga320);
  machine.video().setCgaPalette(0x01, 0x00);
  machine.video().setCgaPalette(0x00, 0x00);
  machine.video().setMode(platform::kModeCga320Mono);
}

void selectCgaPalette(Machine& machine, int n) {
  // Mode 4 has two palettes at each intensity; the other modes are treated as having one.
  const int step = machine.video().mode() == platform::kModeCga320 ? 2 : 1;
  // With step 2, n = 0, 1, 2 give dim palette 0, dim palette 1, bright palette 0; with step 1 they
  // give dim 0, bright 0, bright 1.
  const bool intensity = n >= step;
  const int palette = intensity ? n - step : n;
  machine.video().setCgaPalette(0x01, static_cast<std::uint8_t>(palette));
  machine.video().setCgaPalette(0x00, intensity ? 0x10 : 0x00);
}

void setHerculesGraphics(Machine& machine) {
  machine.out(platform::hercules_port::kConfigSwitch, 0x01);
  // Bit 3, video enable, stays clear until the CRTC is programmed and the page blanked, so no
  // half-set picture shows; the final 0x0A only adds that bit.
  machine.out(platform::hercules_port::kModeControl, 0x02);
  writeHerculesCrtc(machine, kHerculesGraphicsCrtc);
  for (std::uint32_t offset = 0; offset < 0x8000; ++offset) {
    machine.poke(platform::kHerculesPage0Segment, static_cast<std::uint16_t>(offset), 0);
  }
  machine.out(platform::hercules_port::kModeControl, 0x0A);
}

void setHerculesText(Machine& machine) {
  machine.out(platform::hercules_port::kModeControl, 0x20);
  writeHerculesCrtc(machine, kHerculesTextCrtc);
  for (std::uint16_t cell = 0; cell < 2000; ++cell) {
    machine.poke(platform::kMonoTextSegment, static_cast<std::uint16_t>(cell * 2), 0x20);
    machine.poke(platform::kMonoTextSegment, static_cast<std::uint16_t>(cell * 2 + 1), 0x07);
  }
  machine.out(platform::hercules_port::kModeControl, 0x28);
}

void setEgaVgaMode(Machine& machine, std::uint8_t mode) {
  machine.video().setMode(mode);
  // The BIOS default points several colour indices at DAC registers above 15, which setVgaPalette
  // never writes; the identity mapping makes its registers 0..15 the ones shown.
  if (mode == platform::kModeVga480) {
    // Colour index i shows DAC register i, loaded with an even gray ramp.
    for (std::uint8_t i = 0; i < 16; ++i) machine.video().setPaletteRegister(i, i);
    for (std::uint8_t i = 0; i < 15; ++i) {
      const auto gray = static_cast<std::uint8_t>(4 * i);
      machine.video().setDacRegister(i, gray, gray, gray);
    }
    // The ramp's step of 4 would end at 60, so the last entry is set apart to the 6-bit maximum of
    // 63.
    machine.video().setDacRegister(15, 63, 63, 63);
  }
  // Comes after setMode, which resets the write mode to 0.
  setGraphicsRegister(machine, 0x05, 0x02);
}

void setEgaPalette(Machine& machine, const config::EgaPalette& table, int shift) {
  for (int i = 0; i < 16; ++i) {
    machine.video().setPaletteRegister(static_cast<std::uint8_t>(i),
                                       table[static_cast<std::size_t>(shiftedLevel(i, shift))]);
  }
  machine.video().setOverscan(table[16]);
}

void setVgaPalette(Machine& machine, const config::VgaPalette& table, int shift) {
  for (int i = 0; i < 16; ++i) {
    const auto j = static_cast<std::size_t>(shiftedLevel(i, shift));
    // The table holds three runs of 16, one per colour component: register 3 with shift 2 takes
    // entries 37, 21 and 5.
    machine.video().setDacRegister(static_cast<std::uint16_t>(i), table[32 + j], table[16 + j], table[j]);
  }
}

void setPictureMode(Machine& machine, const config::Settings& settings, config::DisplayMode mode,
                    std::int16_t brightnessShift) {
  const PaletteChoice choice = paletteFor(settings, mode);
  switch (choice.screen) {
    case PictureScreen::CgaTwoColour: setCgaTwoColourMode(machine); break;
    case PictureScreen::CgaFourColour: setCgaFourColourMode(machine); break;
    case PictureScreen::Hercules: setHerculesGraphics(machine); break;
    case PictureScreen::Ega200:
    case PictureScreen::Ega350:
    case PictureScreen::Vga480:
      setEgaVgaMode(machine, biosModeOf(choice.screen));
      // The palette follows the mode set, which would overwrite it with the BIOS defaults.
      loadPicturePalette(machine, choice, brightnessShift);
      break;
  }
}

void loadPicturePalette(Machine& machine, const PaletteChoice& choice, std::int16_t brightnessShift) {
  if (choice.mapping == LevelMapping::EgaTable && choice.egaTable != nullptr) {
    setEgaPalette(machine, *choice.egaTable, brightnessShift);
  } else if (choice.mapping == LevelMapping::VgaTable && choice.vgaTable != nullptr) {
    setVgaPalette(machine, *choice.vgaTable, brightnessShift);
  }
}

void leavePictureMode(Machine& machine, config::AdapterKind adapter) {
  if (adapter == config::AdapterKind::Hercules) {
    setHerculesText(machine);
  } else {
    machine.video().setMode(platform::kModeColourText);
  }
}

// Pixel 10 is bit 0x20 of byte 1 after the margin. The byte is read first so that its other seven
// pixels survive. Only bit 0 of `on` counts, so 2 clears the pixel.
void plotHercules(Machine& machine, int x, int y, int on) {
  const auto offset = static_cast<std::uint16_t>(platform::herculesRowOffset(y) + x / 8 + kHerculesMarginBytes);
  const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
  const std::uint8_t old = machine.peek(platform::kHerculesPage0Segment, offset);
  machine.poke(platform::kHerculesPage0Segment, offset,
               static_cast<std::uint8_t>((on & 1) != 0 ? (old | bit) : (old & ~bit)));
}

// The bit mask limits the write to one pixel: x = 10, y = 2 gives offset 161 and mask 0x20. The
// other seven bits come back from the latches, so without the read they would take stale data. The
// mask stays narrowed on return.
void plotEgaVga(Machine& machine, int x, int y, std::uint8_t colour) {
  setGraphicsRegister(machine, 0x08, static_cast<std::uint8_t>(0x80 >> (x % 8)));
  const auto offset = static_cast<std::uint16_t>(x / 8 + 80 * y);
  static_cast<void>(machine.peek(platform::kPlanarSegment, offset));  // loads the latches
  machine.poke(platform::kPlanarSegment, offset, colour);
}

// In write mode 2 the value 0xFF sets all four planes, and function 0x18 XORs it with the latches,
// so colour 5 becomes 10 and a second call restores it. Without the final reset later plots would
// XOR as well.
void xorEgaVgaPixel(Machine& machine, int x, int y) {
  setGraphicsRegister(machine, 0x03, 0x18);
  setGraphicsRegister(machine, 0x08, static_cast<std::uint8_t>(0x80 >> (x % 8)));
  const auto offset = static_cast<std::uint16_t>(x / 8 + 80 * y);
  static_cast<void>(machine.peek(platform::kPlanarSegment, offset));
  machine.poke(platform::kPlanarSegment, offset, 0xFF);
  setGraphicsRegister(machine, 0x03, 0x00);
}

// The start address counts whole bytes, so the low three bits of x are dropped. x = 20, line = 100
// gives 8002, or 0x1F42: 0x1F goes to register 0x0C and 0x42 to 0x0D.
void setDisplayStart(Machine& machine, std::uint16_t x, std::uint16_t line) {
  const auto start = static_cast<std::uint16_t>(x / 8 + 80 * line);
  machine.out(platform::ega_port::kCrtcIndex, 0x0C);
  machine.out(platform::ega_port::kCrtcData, static_cast<std::uint8_t>(start >> 8));
  machine.out(platform::ega_port::kCrtcIndex, 0x0D);
  machine.out(platform::ega_port::kCrtcData, static_cast<std::uint8_t>(start & 0xFF));
}

}  // namespace korva::display
