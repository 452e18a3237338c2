// The Hercules graphics card's registers: the 6845 CRT controller (index 3B4h, data 3B5h),
// display mode control (3B8h: bit 1 graphics, bit 3 display on, bit 5 blink, bit 7 page 1),
// status (3BAh) and the configuration switch (3BFh: bit 0 allows graphics, bit 1 page 1).
// Text is the 80 x 25 monochrome page at B000h; graphics is 720 x 348, four 8 KB banks
// per page (B000h page 0, B800h page 1) in plain memory. The CRT controller values are kept
// for reading back but the picture geometry is fixed; light pen and printer port are left out.
#pragma once
#include <array>
#include <cstdint>

#include "platform/pc/port_device.h"

namespace korva::platform {

namespace hercules_port {
inline constexpr std::uint16_t kFirst = 0x3B0;
inline constexpr std::uint16_t kCrtcIndex = 0x3B4;
inline constexpr std::uint16_t kCrtcData = 0x3B5;
inline constexpr std::uint16_t kModeControl = 0x3B8;
inline constexpr std::uint16_t kStatus = 0x3BA;
inline constexpr std::uint16_t kConfigSwitch = 0x3BF;
}  // namespace hercules_port

namespace hercules_mode {
inline constexpr std::uint8_t kGraphics = 0x02;
inline constexpr std::uint8_t kDisplayOn = 0x08;
inline constexpr std::uint8_t kBlink = 0x20;
inline constexpr std::uint8_t kPage1 = 0x80;
}  // namespace hercules_mode

namespace hercules_config {
inline constexpr std::uint8_t kAllowGraphics = 0x01;
inline constexpr std::uint8_t kAllowPage1 = 0x02;
}  // namespace hercules_config

inline constexpr int kHerculesWidth = 720;
inline constexpr int kHerculesHeight = 348;
inline constexpr int kHerculesLineBytes = 90;
inline constexpr std::uint16_t kHerculesBankBytes = 0x2000;

// Offset of graphics line y (0..347) from the start of its page: bank y mod 4, 90 bytes a line.
constexpr std::uint16_t herculesRowOffset(int y) {
  return static_cast<std::uint16_t>((y & 3) * kHerculesBankBytes + (y >> 2) * kHerculesLineBytes);
}

class Hercules : public PortDevice {
 public:
  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

  std::uint8_t modeControl() const { return modeControl_; }
  std::uint8_t configSwitch() const { return configSwitch_; }
  std::uint8_t crtcRegister(int index) const { return crtc_[static_cast<std::size_t>(index) % crtc_.size()]; }

  // What the monitor shows, as the card decides it: graphics only when the mode control
  // asks for it and the configuration switch allows it; page 1 likewise.
  bool displayOn() const { return (modeControl_ & hercules_mode::kDisplayOn) != 0; }
  bool graphicsShown() const;
  std::uint16_t graphicsSegment() const;

 private:
  std::uint8_t modeControl_ = hercules_mode::kDisplayOn | hercules_mode::kBlink;
  std::uint8_t configSwitch_ = 0;
  std::uint8_t crtcIndex_ = 0;
  std::array<std::uint8_t, 18> crtc_{};
  std::uint8_t statusPhase_ = 0;
};

}  // namespace korva::platform
