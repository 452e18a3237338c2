// The CGA's registers: mode control (3D8h) and colour select (3D9h), with the status
// register (3DAh). Video memory is the 16 KB at B800h in plain memory: even screen lines at
// B800:0000h, odd lines at B800:2000h (BA00h). Left out: the 6845 CRT controller (3D4h/3D5h
// are accepted and ignored, so the start address and cursor stay at their defaults), the
// light pen, and composite colour artefacts: a colour-burst-off screen shows the RGB palette
// that the palette bit selects.
#pragma once
#include <array>
#include <cstdint>

#include "platform/pc/port_device.h"

namespace korva::platform {

namespace cga_port {
inline constexpr std::uint16_t kFirst = 0x3D0;
inline constexpr std::uint16_t kLast = 0x3DF;
inline constexpr std::uint16_t kModeControl = 0x3D8;
inline constexpr std::uint16_t kColourSelect = 0x3D9;
inline constexpr std::uint16_t kStatus = 0x3DA;
}  // namespace cga_port

// Bits of the mode control register.
namespace cga_mode {
inline constexpr std::uint8_t kText80 = 0x01;
inline constexpr std::uint8_t kGraphics = 0x02;
inline constexpr std::uint8_t kBurstOff = 0x04;
inline constexpr std::uint8_t kVideoOn = 0x08;
inline constexpr std::uint8_t kHighRes = 0x10;
inline constexpr std::uint8_t kBlink = 0x20;
}  // namespace cga_mode

// Bits of the colour select register.
namespace cga_colour {
inline constexpr std::uint8_t kColourMask = 0x0F;  // background (320 wide) or foreground (640 wide)
inline constexpr std::uint8_t kIntensity = 0x10;   // bright palette colours in 320 x 200
inline constexpr std::uint8_t kPalette1 = 0x20;    // cyan, magenta, white instead of green, red, brown
}  // namespace cga_colour

// The graphics memory layout: two banks of 8 KB, even screen lines in the first and odd lines
// in the second, 80 bytes a line in both the 320- and the 640-pixel mode.
inline constexpr int kCgaLineBytes = 80;
inline constexpr std::uint16_t kCgaBankBytes = 0x2000;

// Offset of screen line y (0..199) from the start of video memory.
constexpr std::uint16_t cgaRowOffset(int y) {
  return static_cast<std::uint16_t>((y & 1) * kCgaBankBytes + (y >> 1) * kCgaLineBytes);
}

class Cga : public PortDevice {
 public:
  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

  std::uint8_t modeControl() const { return modeControl_; }
  std::uint8_t colourSelect() const { return colourSelect_; }

  bool graphics() const { return (modeControl_ & cga_mode::kGraphics) != 0; }
  bool highResolution() const { return (modeControl_ & cga_mode::kHighRes) != 0; }
  bool videoOn() const { return (modeControl_ & cga_mode::kVideoOn) != 0; }

  // Text colour indices (0..15) that pixel values 0..3 show in 320 x 200, and 0..1 in
  // 640 x 200 (entries 2 and 3 unused there).
  std::array<std::uint8_t, 4> pixelColours() const;

 private:
  std::uint8_t modeControl_ = cga_mode::kText80 | cga_mode::kVideoOn | cga_mode::kBlink;
  std::uint8_t colourSelect_ = 0x30;
  std::uint8_t statusPhase_ = 0;
};

}  // namespace korva::platform
