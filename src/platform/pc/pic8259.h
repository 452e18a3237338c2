// Intel 8259A interrupt controller, the master of a PC, as the BIOS leaves it: vectors 08h..0Fh
// for lines 0..7, edge triggered, fully nested (line 0 has the highest priority), normal end
// of interrupt. Ports 20h (command: non-specific end of interrupt 20h, OCW3 to choose whether
// 20h reads the request or the in-service register) and 21h (the mask register, read and
// written). Initialisation words, specific and automatic end of interrupt, rotation, special
// mask mode, polling and the slave controller are not emulated.
#pragma once
#include <bit>
#include <cstdint>

#include "platform/pc/port_device.h"

namespace korva::platform {

inline constexpr std::uint16_t kPicCommandPort = 0x20;
inline constexpr std::uint16_t kPicMaskPort = 0x21;
inline constexpr std::uint8_t kPicEndOfInterrupt = 0x20;
inline constexpr std::uint8_t kPicVectorBase = 0x08;

class Pic8259 final : public PortDevice {
 public:
  // An interrupt input: a rising edge latches a request for the line.
  void setLine(std::uint8_t line, bool level) {
    const auto bit = static_cast<std::uint8_t>(1u << (line & 7));
    if (level && (levels_ & bit) == 0) requests_ |= bit;
    levels_ = static_cast<std::uint8_t>(level ? levels_ | bit : levels_ & ~bit);
  }

  // True when an unmasked request has a higher priority than every interrupt in service:
  // the controller then asks the CPU for an interrupt.
  bool interruptPending() const { return pendingLine() >= 0; }
  // The CPU's acknowledge: the highest pending line goes into service and its vector comes
  // back. Only call it while interruptPending().
  std::uint8_t acknowledge() {
    const int line = pendingLine();
    if (line < 0) return static_cast<std::uint8_t>(kPicVectorBase + 7);  // spurious: IRQ 7's vector
    const auto bit = static_cast<std::uint8_t>(1u << line);
    requests_ = static_cast<std::uint8_t>(requests_ & ~bit);
    inService_ |= bit;
    return static_cast<std::uint8_t>(kPicVectorBase + line);
  }

  std::uint8_t mask() const { return mask_; }
  std::uint8_t lineLevels() const { return levels_; }
  std::uint8_t requests() const { return requests_; }
  std::uint8_t inService() const { return inService_; }

  std::uint8_t readPort(std::uint16_t port) override;
  // Inline, like the rest of the path of every edge's interrupt: the end of interrupt.
  void writePort(std::uint16_t port, std::uint8_t value) override {
    if (port == kPicMaskPort) {
      mask_ = value;
    } else if (value == kPicEndOfInterrupt) {
      // Non-specific: ends the highest-priority interrupt in service.
      inService_ = static_cast<std::uint8_t>(inService_ & (inService_ - 1));
    } else if ((value & 0x18) == 0x08 && (value & 0x02) != 0) {
      readInService_ = (value & 0x01) != 0;  // OCW3 with "read register" set
    }
  }

 private:
  // Checked after every port access, so kept inline.
  int pendingLine() const {
    const std::uint8_t candidates = requests_ & static_cast<std::uint8_t>(~mask_);
    if (candidates == 0) return -1;
    // Fully nested: the highest-priority request (lowest line) gets through only when no
    // line of equal or higher priority is in service.
    const int line = std::countr_zero(candidates);
    return inService_ != 0 && std::countr_zero(inService_) <= line ? -1 : line;
  }

  std::uint8_t levels_ = 0;     // present state of the eight inputs
  std::uint8_t requests_ = 0;   // IRR
  std::uint8_t inService_ = 0;  // ISR
  std::uint8_t mask_ = 0xFF;    // IMR; the BIOS unmasks what it serves (see Machine)
  bool readInService_ = false;
};

}  // namespace korva::platform
