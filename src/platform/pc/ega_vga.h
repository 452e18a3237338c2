// The EGA/VGA planar graphics: four 64 KB planes behind A000h with the 32-bit latch, the
// sequencer map mask (3C4h/3C5h index 2), the graphics controller (3CEh/3CFh: set/reset 0,
// enable set/reset 1, colour compare 2, data rotate/function select 3, read map select 4,
// mode 5 with write modes 0, 1 and 2, miscellaneous 6 bit 0 graphics, bit mask 8), the CRT
// controller (3D4h/3D5h: horizontal display end 1, overflow 7, start address 0Ch/0Dh,
// vertical display end 12h, offset 13h), the attribute controller (3C0h, flip-flop reset by
// reading 3DAh: 16 palette registers and overscan 11h) and on a VGA the 256-entry DAC
// (3C7h/3C8h/3C9h, 6-bit components). Left out: read mode 1, write mode 3, odd/even and
// chain-4 addressing (text lives in plain memory at B800h), pel panning, line compare,
// colour plane enable and the DAC's colour select bits.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/pc/port_device.h"
#include "platform/pc/zeroed_bytes.h"

namespace korva::platform {

namespace ega_port {
inline constexpr std::uint16_t kAttribute = 0x3C0;
inline constexpr std::uint16_t kAttributeRead = 0x3C1;
inline constexpr std::uint16_t kSequencerIndex = 0x3C4;
inline constexpr std::uint16_t kSequencerData = 0x3C5;
inline constexpr std::uint16_t kDacReadIndex = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kDacData = 0x3C9;
inline constexpr std::uint16_t kGraphicsIndex = 0x3CE;
inline constexpr std::uint16_t kGraphicsData = 0x3CF;
inline constexpr std::uint16_t kCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kCrtcData = 0x3D5;
inline constexpr std::uint16_t kStatus = 0x3DA;
}  // namespace ega_port

namespace ega_gc {
inline constexpr std::uint8_t kSetReset = 0x00;
inline constexpr std::uint8_t kEnableSetReset = 0x01;
inline constexpr std::uint8_t kColourCompare = 0x02;
inline constexpr std::uint8_t kDataRotate = 0x03;
inline constexpr std::uint8_t kReadMapSelect = 0x04;
inline constexpr std::uint8_t kMode = 0x05;
inline constexpr std::uint8_t kMiscellaneous = 0x06;
inline constexpr std::uint8_t kBitMask = 0x08;
}  // namespace ega_gc

namespace ega_crtc {
inline constexpr std::uint8_t kHorizontalDisplayEnd = 0x01;
inline constexpr std::uint8_t kOverflow = 0x07;
inline constexpr std::uint8_t kStartHigh = 0x0C;
inline constexpr std::uint8_t kStartLow = 0x0D;
inline constexpr std::uint8_t kVerticalDisplayEnd = 0x12;
inline constexpr std::uint8_t kOffset = 0x13;
}  // namespace ega_crtc

inline constexpr std::uint8_t kSequencerMapMask = 0x02;
inline constexpr std::uint8_t kAttributeOverscan = 0x11;
inline constexpr std::uint32_t kPlaneBytes = 0x10000;

struct DacColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const DacColour&) const = default;
};

// What an EGA monitor makes of a 6-bit colour byte, in DAC units (0..63). At 350 lines the
// bits are r g b R G B (lower case one third, upper case two thirds of full); at 200 lines
// the monitor is a CGA-type one that reads bit 4 as intensity and bits 2..0 as R G B, and
// shows colour 6 as brown.
constexpr DacColour egaColourAsDac(std::uint8_t colour, bool twoHundredLines) {
  auto level = [](bool high, bool low) { return static_cast<std::uint8_t>((high ? 42 : 0) + (low ? 21 : 0)); };
  if (twoHundredLines) {
    const bool bright = (colour & 0x10) != 0;
    const bool brown = (colour & 0x17) == 0x06;
    return {level((colour & 4) != 0, bright), level((colour & 2) != 0 && !brown, bright || brown),
            level((colour & 1) != 0, bright)};
  }
  return {level((colour & 4) != 0, (colour & 0x20) != 0), level((colour & 2) != 0, (colour & 0x10) != 0),
          level((colour & 1) != 0, (colour & 0x08) != 0)};
}

// A 6-bit DAC colour as 0xRRGGBB.
constexpr std::uint32_t rgbOfDac(DacColour colour) {
  auto widen = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return (widen(colour.red) << 16) | (widen(colour.green) << 8) | widen(colour.blue);
}

class EgaVga : public PortDevice, public MemoryWindow {
 public:
  EgaVga();

  // A VGA has the DAC behind the attribute palette; an EGA sends the palette's 6-bit colour
  // straight to the monitor.
  void setVga(bool vga) { vga_ = vga; }
  bool vga() const { return vga_; }

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t readMemory(std::uint32_t offset) override;
  void writeMemory(std::uint32_t offset, std::uint8_t value) override;
  void writeMemoryBlock(std::uint32_t offset, std::span<const std::uint8_t> bytes) override;

  // Direct register access for the BIOS services and the presenter.
  std::uint8_t graphicsRegister(std::uint8_t index) const { return graphics_[index % graphics_.size()]; }
  void setGraphicsRegister(std::uint8_t index, std::uint8_t value) { graphics_[index % graphics_.size()] = value; }
  std::uint8_t sequencerRegister(std::uint8_t index) const { return sequencer_[index % sequencer_.size()]; }
  void setSequencerRegister(std::uint8_t index, std::uint8_t value) { sequencer_[index % sequencer_.size()] = value; }
  std::uint8_t crtcRegister(std::uint8_t index) const { return crtc_[index % crtc_.size()]; }
  void setCrtcRegister(std::uint8_t index, std::uint8_t value) { crtc_[index % crtc_.size()] = value; }
  std::uint8_t attributeRegister(std::uint8_t index) const { return attribute_[index % attribute_.size()]; }
  void setAttributeRegister(std::uint8_t index, std::uint8_t value) {
    attribute_[index % attribute_.size()] = static_cast<std::uint8_t>(value & 0x3F);
  }
  DacColour dacRegister(std::uint8_t index) const { return dac_[index]; }
  void setDacRegister(std::uint8_t index, DacColour colour);

  std::uint8_t planeByte(int plane, std::uint32_t offset) const;
  void setPlaneByte(int plane, std::uint32_t offset, std::uint8_t value);
  void clearPlanes();

  // The picture as the CRT controller scans it out.
  bool graphics() const { return (graphics_[ega_gc::kMiscellaneous] & 0x01) != 0; }
  std::uint16_t displayStart() const;
  int displayWidth() const { return (crtc_[ega_crtc::kHorizontalDisplayEnd] + 1) * 8; }
  int displayLines() const;
  int lineBytes() const { return crtc_[ega_crtc::kOffset] * 2; }
  // Colour index 0..15 of the pixel at (x, y) of the visible screen.
  std::uint8_t screenPixel(int x, int y) const;

 private:
  // Write mode 0 with nothing in the data's way: a byte written is the byte stored.
  bool writesPlainBytes() const;
  std::uint8_t rotated(std::uint8_t value) const;
  std::uint8_t combine(std::uint8_t value, std::uint8_t latch) const;

  bool vga_ = true;
  ZeroedBytes planeBytes_{4 * kPlaneBytes};
  std::array<std::span<std::uint8_t>, 4> planes_;  // each a quarter of planeBytes_
  std::array<std::uint8_t, 4> latches_{};
  std::array<std::uint8_t, 5> sequencer_{};
  std::array<std::uint8_t, 9> graphics_{};
  std::array<std::uint8_t, 25> crtc_{};
  std::array<std::uint8_t, 21> attribute_{};
  std::array<DacColour, 256> dac_{};
  std::uint8_t sequencerIndex_ = 0;
  std::uint8_t graphicsIndex_ = 0;
  std::uint8_t crtcIndex_ = 0;
  std::uint8_t attributeIndex_ = 0;
  bool attributeDataNext_ = false;
  std::uint8_t dacReadIndex_ = 0;
  std::uint8_t dacWriteIndex_ = 0;
  int dacReadComponent_ = 0;
  int dacWriteComponent_ = 0;
  DacColour dacPending_{};
  std::uint8_t statusPhase_ = 0;
};

}  // namespace korva::platform
