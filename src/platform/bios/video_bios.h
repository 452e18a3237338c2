// INT 10h as the console and the program use it: set a video mode, place and read the
// cursor, teletype output, the CGA palette and the EGA/VGA palette and DAC services. The text modes are 3
// (80 x 25 colour at B800h) and 7 (80 x 25 monochrome at B000h, the mode of a Hercules
// card); the graphics modes are the CGA's 4, 5, 6 and the planar 0Eh, 10h, 12h.
#pragma once
#include <cstdint>

#include "platform/pc/physical_memory.h"

namespace korva::platform {

class Cga;
class EgaVga;
class Hercules;

inline constexpr std::uint8_t kModeColourText = 0x03;
inline constexpr std::uint8_t kModeCga320 = 0x04;
inline constexpr std::uint8_t kModeCga320Mono = 0x05;  // colour burst off
inline constexpr std::uint8_t kModeCga640 = 0x06;
inline constexpr std::uint8_t kModeMonoText = 0x07;
inline constexpr std::uint8_t kModeEga200 = 0x0E;  // 640 x 200, 16 colours
inline constexpr std::uint8_t kModeEga350 = 0x10;  // 640 x 350, 16 colours
inline constexpr std::uint8_t kModeVga480 = 0x12;  // 640 x 480, 16 colours
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

class VideoBios {
 public:
  explicit VideoBios(PhysicalMemory& memory) : memory_(memory) {}

  // The cards the mode sets program; without them only the BIOS data area changes.
  void attachAdapters(Cga& cga, Hercules& hercules, EgaVga& egaVga) {
    cga_ = &cga;
    hercules_ = &hercules;
    egaVga_ = &egaVga;
  }

  // AH=00h. Text modes clear the page to blanks in attribute 07h, graphics modes clear video
  // memory to 0; the cursor goes home. The equipment word is left as it is.
  void setMode(std::uint8_t mode);
  std::uint8_t mode() const;

  // Segment of the text page of the current mode.
  std::uint16_t textSegment() const;

  // AH=02h and AH=03h for page 0; column and row count from 0.
  void setCursor(int column, int row);
  int cursorColumn() const;
  int cursorRow() const;

  // AH=0Eh for page 0: writes a character at the cursor and moves the cursor on, to the next
  // row after the last column, scrolling the page up one row below the last. 8 moves back,
  // 10 down and 13 to column 0; 7 draws nothing. In the CGA graphics modes the 8 x 8 glyph is
  // drawn in `colour` (XORed when bit 7 is set); in the text modes the character replaces
  // the cell's and its attribute stays; the planar modes only move the cursor.
  void writeTeletype(std::uint8_t character, std::uint8_t colour);

  // AH=0Bh. BH=00h: background colour (320 x 200; foreground in 640 x 200) from BL bits 0..3
  // and the bright palette from BL bit 4; BH=01h: palette BL bit 0. Kept at 0040:0066h too.
  void setCgaPalette(std::uint8_t bh, std::uint8_t bl);

  // AX=1000h (palette register BL := BH), AX=1001h (overscan := BH), AX=1010h (DAC register
  // BX := DH red, CH green, CL blue) and AX=1015h (read DAC register).
  void setPaletteRegister(std::uint8_t reg, std::uint8_t value);
  void setOverscan(std::uint8_t value);
  void setDacRegister(std::uint16_t reg, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void readDacRegister(std::uint16_t reg, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;

 private:
  void setTextMode(std::uint8_t mode);
  void setCgaGraphicsMode(std::uint8_t mode);
  void setPlanarMode(std::uint8_t mode);
  void resetEgaVga(bool graphics, int lines);
  void drawCgaGlyph(std::uint8_t character, std::uint8_t colour, int column, int row);
  void scrollUp();

  PhysicalMemory& memory_;
  Cga* cga_ = nullptr;
  Hercules* hercules_ = nullptr;
  EgaVga* egaVga_ = nullptr;
};

}  // namespace korva::platform
