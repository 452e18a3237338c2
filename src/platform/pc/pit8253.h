// Intel 8253/8254 interval timer, channel 0 only, as the PC firmware leaves it: mode 3
// (square wave), reload value 65536, input clock 1,193,182 Hz. In mode 3 the counter falls
// by 2 at every input clock, so the 16-bit value read falls by 2,386,364 a second (one per
// machine-time count, always even) and wraps every 65536 counts (27.46 ms); the output
// completes one square-wave cycle, and raises IRQ 0 once, every two wraps (18.2065 Hz).
//
// Ports: 40h channel 0 data (low byte, then high byte), 43h control word. A control word
// with bits 5..4 = 00 latches channel 0 (the counter-latch command); any other control word
// for channel 0 is ignored, because the program never reprograms the timer. Every control
// word for channel 0 starts the low/high byte sequence again. Channels 1 and 2 (41h, 42h) and read-back are not
// emulated.
#pragma once
#include <cstdint>

#include "platform/pc/machine_clock.h"
#include "platform/pc/port_device.h"

namespace korva::platform {

inline constexpr std::uint16_t kPitChannel0Port = 0x40;
inline constexpr std::uint16_t kPitControlPort = 0x43;
inline constexpr std::uint8_t kPitLatchChannel0 = 0x00;
// Machine counts from one timer tick (IRQ 0) to the next: 65536 input clocks.
inline constexpr std::uint64_t kTimerTickCounts = 131072;

class Pit8253 final : public PortDevice {
 public:
  explicit Pit8253(const MachineClock& clock) : clock_(clock) {}

  // The live count of channel 0 at machine time `counts`.
  static std::uint16_t countAt(std::uint64_t counts) {
    return static_cast<std::uint16_t>(0u - static_cast<std::uint32_t>(counts & ~std::uint64_t{1}));
  }
  std::uint16_t count() const { return countAt(clock_.now()); }
  // The first instant from `counts` on at which the count has fallen by `fall` from its
  // reading at `counts` (the count moves in steps of two).
  static std::uint64_t instantAfterFall(std::uint64_t counts, std::uint64_t fall) {
    const std::uint64_t target = (counts & ~std::uint64_t{1}) + fall;
    return target + (target & 1);
  }

  // Inline: every timer reading of the program comes here.
  std::uint8_t readPort(std::uint16_t port) override {
    if (port != kPitChannel0Port) return 0xFF;
    const std::uint16_t value = latched_ ? latch_ : count();
    const bool high = highByteNext_;
    highByteNext_ = !highByteNext_;
    if (high) latched_ = false;  // the latch holds until both bytes have been read
    return static_cast<std::uint8_t>(high ? value >> 8 : value & 0xFF);
  }
  void writePort(std::uint16_t port, std::uint8_t value) override {
    if (port != kPitControlPort || (value >> 6) != 0) return;  // only channel 0 is emulated
    highByteNext_ = false;
    if ((value & 0x30) == 0) {
      // A second latch command before the first latch was read is ignored, as on the chip.
      if (!latched_) {
        latch_ = count();
        latched_ = true;
      }
    } else {
      latched_ = false;
    }
  }

 private:
  const MachineClock& clock_;
  bool latched_ = false;
  std::uint16_t latch_ = 0;
  bool highByteNext_ = false;
};

}  // namespace korva::platform
