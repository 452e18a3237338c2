#include "platform/bios/video_bios.h"

#include <array>

#include "platform/bios/bios_data_area.h"
#include "platform/pc/cga.h"
#include "platform/pc/ega_vga.h"
#include "platform/pc/hercules.h"
#include "platform/pc/video_segments.h"
#include "platform/video/rom_fonts.h"

namespace korva::platform {

namespace {

// BIOS data area bytes that keep the last values written to the CGA's registers.
constexpr std::uint16_t kCrtModeControl = 0x0065;

// 6845 register values of the Hercules card's text mode.
constexpr std::array<std::uint8_t, 12> kHerculesTextCrtc = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                                            0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

// The attribute palettes the EGA BIOS loads: 200-line modes use the CGA colours with bit 4
// as intensity, the others the sixteen standard colours as r g b R G B bytes.
constexpr std::array<std::uint8_t, 16> kPalette200 = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr std::array<std::uint8_t, 16> kPalette350 = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

void VideoBios::setMode(std::uint8_t mode) {
  memory_.write8(bda::kSegment, bda::kVideoMode, mode);
  memory_.write16(bda::kSegment, bda::kColumns, kTextColumns);
  memory_.write8(bda::kSegment, bda::kRows, kTextRows - 1);
  memory_.write16(bda::kSegment, bda::kPageSize, 4096);
  memory_.write16(bda::kSegment, bda::kCrtcBase, mode == kModeMonoText ? 0x3B4 : 0x3D4);
  if (mode >= kModeCga320 && mode <= kModeCga640) {
    setCgaGraphicsMode(mode);
  } else if (mode == kModeEga200 || mode == kModeEga350 || mode == kModeVga480) {
    setPlanarMode(mode);
  } else {
    setTextMode(mode);
  }
  setCursor(0, 0);
}

void VideoBios::setTextMode(std::uint8_t mode) {
  const bool mono = mode == kModeMonoText;
  if (mono && hercules_ != nullptr) {
    hercules_->writePort(hercules_port::kModeControl, hercules_mode::kBlink);
    for (std::size_t i = 0; i < kHerculesTextCrtc.size(); ++i) {
      hercules_->writePort(hercules_port::kCrtcIndex, static_cast<std::uint8_t>(i));
      hercules_->writePort(hercules_port::kCrtcData, kHerculesTextCrtc[i]);
    }
  }
  if (!mono) {
    const std::uint8_t control = cga_mode::kText80 | cga_mode::kVideoOn | cga_mode::kBlink;
    memory_.write8(bda::kSegment, kCrtModeControl, control);
    memory_.write8(bda::kSegment, bda::kCgaPalette, 0x30);
    if (cga_ != nullptr) {
      cga_->writePort(cga_port::kModeControl, control);
      cga_->writePort(cga_port::kColourSelect, 0x30);
    }
    resetEgaVga(false, 400);
  }
  if (mode == kModeColourText || mono) {
    const std::uint16_t segment = textSegment();
    for (std::uint16_t cell = 0; cell < kTextColumns * kTextRows; ++cell) {
      memory_.write16(segment, static_cast<std::uint16_t>(cell * 2), 0x0720);
    }
  }
  if (mono && hercules_ != nullptr) {
    hercules_->writePort(hercules_port::kModeControl, hercules_mode::kDisplayOn | hercules_mode::kBlink);
  }
}

void VideoBios::setCgaGraphicsMode(std::uint8_t mode) {
  std::uint8_t control = cga_mode::kGraphics | cga_mode::kVideoOn;
  if (mode == kModeCga320Mono) control |= cga_mode::kBurstOff;
  if (mode == kModeCga640) control |= cga_mode::kHighRes | cga_mode::kBurstOff;
  const std::uint8_t palette = mode == kModeCga640 ? 0x3F : 0x30;
  memory_.write16(bda::kSegment, bda::kColumns, mode == kModeCga640 ? 80 : 40);
  memory_.write16(bda::kSegment, bda::kPageSize, 0x4000);
  memory_.write8(bda::kSegment, kCrtModeControl, control);
  memory_.write8(bda::kSegment, bda::kCgaPalette, palette);
  for (std::uint16_t offset = 0; offset < 0x4000; ++offset) memory_.write8(kColourTextSegment, offset, 0);
  if (cga_ != nullptr) {
    cga_->writePort(cga_port::kModeControl, control);
    cga_->writePort(cga_port::kColourSelect, palette);
  }
}

void VideoBios::setPlanarMode(std::uint8_t mode) {
  const int lines = mode == kModeEga200 ? 200 : mode == kModeEga350 ? 350 : 480;
  memory_.write8(bda::kSegment, bda::kRows, static_cast<std::uint8_t>(mode == kModeVga480 ? 29 : 24));
  memory_.write16(bda::kSegment, bda::kPageSize, static_cast<std::uint16_t>(mode == kModeEga200 ? 0x4000 : lines * 80));
  if (egaVga_ == nullptr) return;
  egaVga_->clearPlanes();
  resetEgaVga(true, lines);
}

// Puts the graphics controller, sequencer, CRT controller, attribute palette and DAC into
// the state a mode set leaves: write mode 0, all planes enabled, all bits written, display
// start 0.
void VideoBios::resetEgaVga(bool graphics, int lines) {
  if (egaVga_ == nullptr) return;
  EgaVga& card = *egaVga_;
  for (std::uint8_t i = 0; i <= ega_gc::kBitMask; ++i) card.setGraphicsRegister(i, 0);
  card.setGraphicsRegister(ega_gc::kMiscellaneous, graphics ? 0x05 : 0x0E);
  card.setGraphicsRegister(ega_gc::kColourCompare, 0);
  card.setGraphicsRegister(0x07, 0x0F);
  card.setGraphicsRegister(ega_gc::kBitMask, 0xFF);
  card.setSequencerRegister(kSequencerMapMask, graphics ? 0x0F : 0x03);
  const auto end = static_cast<std::uint16_t>(lines - 1);
  card.setCrtcRegister(ega_crtc::kHorizontalDisplayEnd, 79);
  card.setCrtcRegister(ega_crtc::kOffset, 40);
  card.setCrtcRegister(ega_crtc::kStartHigh, 0);
  card.setCrtcRegister(ega_crtc::kStartLow, 0);
  card.setCrtcRegister(ega_crtc::kVerticalDisplayEnd, static_cast<std::uint8_t>(end));
  card.setCrtcRegister(ega_crtc::kOverflow, static_cast<std::uint8_t>(((end >> 7) & 0x02) | ((end >> 3) & 0x40)));
  const bool lines200 = lines == 200;
  const auto& palette = lines200 ? kPalette200 : kPalette350;
  for (std::uint8_t i = 0; i < palette.size(); ++i) card.setAttributeRegister(i, palette[i]);
  card.setAttributeRegister(kAttributeOverscan, 0);
  if (card.vga()) {
    // The DAC's first 64 entries copy what an EGA monitor would show for each colour byte.
    for (int i = 0; i < 64; ++i) {
      card.setDacRegister(static_cast<std::uint8_t>(i), egaColourAsDac(static_cast<std::uint8_t>(i), lines200));
    }
  }
}

void VideoBios::setCgaPalette(std::uint8_t bh, std::uint8_t bl) {
  std::uint8_t value = memory_.read8(bda::kSegment, bda::kCgaPalette);
  if (bh == 0x00) {
    value = static_cast<std::uint8_t>((value & ~0x1F) | (bl & 0x1F));
  } else if (bh == 0x01) {
    value =
        static_cast<std::uint8_t>((value & ~cga_colour::kPalette1) | ((bl & 0x01) != 0 ? cga_colour::kPalette1 : 0));
  } else {
    return;
  }
  memory_.write8(bda::kSegment, bda::kCgaPalette, value);
  if (cga_ != nullptr) cga_->writePort(cga_port::kColourSelect, value);
}

void VideoBios::setPaletteRegister(std::uint8_t reg, std::uint8_t value) {
  if (egaVga_ != nullptr && reg < 16) egaVga_->setAttributeRegister(reg, value);
}

void VideoBios::setOverscan(std::uint8_t value) {
  if (egaVga_ != nullptr) egaVga_->setAttributeRegister(kAttributeOverscan, value);
}

void VideoBios::setDacRegister(std::uint16_t reg, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (egaVga_ != nullptr && egaVga_->vga() && reg < 256) {
    egaVga_->setDacRegister(static_cast<std::uint8_t>(reg), {red, green, blue});
  }
}

void VideoBios::readDacRegister(std::uint16_t reg, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const {
  red = green = blue = 0;
  if (egaVga_ == nullptr || !egaVga_->vga() || reg >= 256) return;
  const DacColour colour = egaVga_->dacRegister(static_cast<std::uint8_t>(reg));
  red = colour.red;
  green = colour.green;
  blue = colour.blue;
}

std::uint8_t VideoBios::mode() const {
  return memory_.read8(bda::kSegment, bda::kVideoMode);
}

std::uint16_t VideoBios::textSegment() const {
  return mode() == kModeMonoText ? kMonoTextSegment : kColourTextSegment;
}

void VideoBios::setCursor(int column, int row) {
  memory_.write8(bda::kSegment, bda::kCursorPosition, static_cast<std::uint8_t>(column));
  memory_.write8(bda::kSegment, bda::kCursorPosition + 1, static_cast<std::uint8_t>(row));
}

int VideoBios::cursorColumn() const {
  return memory_.read8(bda::kSegment, bda::kCursorPosition);
}
int VideoBios::cursorRow() const {
  return memory_.read8(bda::kSegment, bda::kCursorPosition + 1);
}

void VideoBios::writeTeletype(std::uint8_t character, std::uint8_t colour) {
  const int columns = memory_.read16(bda::kSegment, bda::kColumns);
  int column = cursorColumn();
  int row = cursorRow();
  switch (character) {
    case 7: return;
    case 8:
      if (column > 0) setCursor(column - 1, row);
      return;
    case 13: setCursor(0, row); return;
    case 10: break;
    default:
      if (mode() >= kModeCga320 && mode() <= kModeCga640) {
        drawCgaGlyph(character, colour, column, row);
      } else if (mode() == kModeColourText || mode() == kModeMonoText) {
        memory_.write8(textSegment(), static_cast<std::uint16_t>((row * kTextColumns + column) * 2), character);
      }
      if (++column < columns) {
        setCursor(column, row);
        return;
      }
      column = 0;
      break;
  }
  if (row == kTextRows - 1) {
    scrollUp();
  } else {
    ++row;
  }
  setCursor(column, row);
}

// The glyph's rows from the 8 x 8 font, one byte a row at 640 x 200 and two (a colour pair
// per pixel) at 320 x 200.
void VideoBios::drawCgaGlyph(std::uint8_t character, std::uint8_t colour, int column, int row) {
  const bool wide = mode() == kModeCga640;
  const bool exclusive = (colour & 0x80) != 0;
  const auto put = [&](std::uint16_t offset, std::uint8_t bits) {
    memory_.write8(kCgaSegment, offset,
                   exclusive ? static_cast<std::uint8_t>(memory_.read8(kCgaSegment, offset) ^ bits) : bits);
  };
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t glyph = kRomFont8x8[static_cast<std::size_t>(character) * 8 + static_cast<std::size_t>(k)];
    const std::uint16_t line = cgaRowOffset(row * 8 + k);
    if (wide) {
      put(static_cast<std::uint16_t>(line + column), (colour & 1) != 0 ? glyph : 0);
      continue;
    }
    std::uint16_t pairs = 0;
    for (int bit = 7; bit >= 0; --bit) {
      pairs = static_cast<std::uint16_t>(pairs << 2);
      if (((glyph >> bit) & 1) != 0) pairs = static_cast<std::uint16_t>(pairs | (colour & 3));
    }
    put(static_cast<std::uint16_t>(line + 2 * column), static_cast<std::uint8_t>(pairs >> 8));
    put(static_cast<std::uint16_t>(line + 2 * column + 1), static_cast<std::uint8_t>(pairs & 0xFF));
  }
}

// One text row up: eight scan lines in the CGA graphics modes, one row of cells in the text
// modes; the new last row is blank.
void VideoBios::scrollUp() {
  if (mode() >= kModeCga320 && mode() <= kModeCga640) {
    constexpr int kLines = kTextRows * 8;
    for (int y = 0; y < kLines; ++y) {
      for (int b = 0; b < kCgaLineBytes; ++b) {
        const std::uint8_t value =
            y + 8 < kLines ? memory_.read8(kCgaSegment, static_cast<std::uint16_t>(cgaRowOffset(y + 8) + b)) : 0;
        memory_.write8(kCgaSegment, static_cast<std::uint16_t>(cgaRowOffset(y) + b), value);
      }
    }
  } else if (mode() == kModeColourText || mode() == kModeMonoText) {
    const std::uint16_t segment = textSegment();
    for (int cell = 0; cell < kTextColumns * kTextRows; ++cell) {
      const int from = cell + kTextColumns;
      const std::uint16_t value =
          from < kTextColumns * kTextRows ? memory_.read16(segment, static_cast<std::uint16_t>(from * 2)) : 0x0720;
      memory_.write16(segment, static_cast<std::uint16_t>(cell * 2), value);
    }
  }
}

}  // namespace korva::platform
