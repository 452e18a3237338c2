// National 8250/16450 UART as a tone demodulator sees it: registers at base + 0..7 with the
// divisor latch behind LCR bit 7, the modem control register (DTR, RTS, OUT1, OUT2), the
// interrupt enable register, and the modem status register with its delta bits (DCTS, DDSR,
// TERI, DDCD), which reading the register clears. The interrupt output is the modem-status
// condition (IER bit 3 and a delta bit set) gated by OUT2, as the PC's serial card wires it.
//
// Left out: no data is ever sent or received (the transmitter is always empty, the receiver
// never full), so the data, transmitter-empty and line-status interrupts never occur; no
// loop-back mode; the FIFO control register of later parts is ignored.
#pragma once
#include <cstdint>

#include "platform/pc/pic8259.h"
#include "platform/pc/port_device.h"

namespace korva::platform {

// Offsets of the registers from the UART base.
namespace uart {
inline constexpr std::uint16_t kData = 0;             // RBR/THR, DLL while DLAB
inline constexpr std::uint16_t kInterruptEnable = 1;  // IER, DLM while DLAB
inline constexpr std::uint16_t kInterruptId = 2;      // IIR (read), FCR (write)
inline constexpr std::uint16_t kLineControl = 3;
inline constexpr std::uint16_t kModemControl = 4;
inline constexpr std::uint16_t kLineStatus = 5;
inline constexpr std::uint16_t kModemStatus = 6;
inline constexpr std::uint16_t kScratch = 7;

inline constexpr std::uint8_t kLcrDivisorLatch = 0x80;

// Modem control register bits.
inline constexpr std::uint8_t kMcrDtr = 0x01;
inline constexpr std::uint8_t kMcrRts = 0x02;
inline constexpr std::uint8_t kMcrOut1 = 0x04;
inline constexpr std::uint8_t kMcrOut2 = 0x08;

// Interrupt enable register bit.
inline constexpr std::uint8_t kIerModemStatus = 0x08;

// Modem status register bits.
inline constexpr std::uint8_t kMsrDeltaCts = 0x01;
inline constexpr std::uint8_t kMsrDeltaDsr = 0x02;
inline constexpr std::uint8_t kMsrTrailingRi = 0x04;
inline constexpr std::uint8_t kMsrDeltaDcd = 0x08;
inline constexpr std::uint8_t kMsrCts = 0x10;
inline constexpr std::uint8_t kMsrDsr = 0x20;
inline constexpr std::uint8_t kMsrRi = 0x40;
inline constexpr std::uint8_t kMsrDcd = 0x80;
inline constexpr std::uint8_t kMsrDeltas = 0x0F;
}  // namespace uart

// The modem-status inputs of the chip.
enum class ModemInput : std::uint8_t { Cts, Dsr, Ri, Dcd };

class Uart8250 final : public PortDevice {
 public:
  explicit Uart8250(std::uint16_t base) : base_(base) {}

  std::uint16_t base() const { return base_; }

  // The interrupt output as the bus sees it (after the OUT2 gate). The machine wires it to a
  // line of the interrupt controller, which hears every change of it; a direct call, as every
  // signal edge raises and drops it.
  void connectInterrupt(Pic8259& pic, std::uint8_t line) {
    pic_ = &pic;
    line_ = line;
  }
  bool interruptOutput() const { return output_; }

  // Drives a modem-status input to a level (true = asserted). Inline, as every signal edge
  // comes through here.
  void setInput(ModemInput input, bool asserted) {
    const InputBits bits = bitsOf(input);
    const bool was = (msr_ & bits.level) != 0;
    if (was == asserted) return;
    msr_ = static_cast<std::uint8_t>(asserted ? msr_ | bits.level : msr_ & ~bits.level);
    // Ring indicator reports only its trailing edge; the other inputs every change.
    if (input != ModemInput::Ri || !asserted) msr_ |= bits.delta;
    updateOutput();
  }
  // Inverts an input: one edge of the demodulator's square wave.
  void toggleInput(ModemInput input) { setInput(input, (msr_ & bitsOf(input).level) == 0); }

  std::uint8_t modemStatus() const { return msr_; }
  std::uint8_t modemControl() const { return mcr_; }
  std::uint8_t interruptEnable() const { return ier_; }
  std::uint8_t lineControl() const { return lcr_; }
  std::uint16_t divisor() const { return divisor_; }

  // Inline for the modem status register, which the edge handler reads twice an edge; the
  // other registers out of line.
  std::uint8_t readPort(std::uint16_t port) override {
    const auto offset = static_cast<std::uint16_t>(port - base_);
    if (offset != uart::kModemStatus) [[unlikely]] return readRegister(offset);
    const std::uint8_t value = msr_;
    msr_ = static_cast<std::uint8_t>(msr_ & ~uart::kMsrDeltas);
    updateOutput();
    return value;
  }
  void writePort(std::uint16_t port, std::uint8_t value) override;

 private:
  struct InputBits {
    std::uint8_t level;
    std::uint8_t delta;
  };
  static constexpr InputBits bitsOf(ModemInput input) {
    switch (input) {
      case ModemInput::Cts: return {uart::kMsrCts, uart::kMsrDeltaCts};
      case ModemInput::Dsr: return {uart::kMsrDsr, uart::kMsrDeltaDsr};
      case ModemInput::Ri: return {uart::kMsrRi, uart::kMsrTrailingRi};
      case ModemInput::Dcd: return {uart::kMsrDcd, uart::kMsrDeltaDcd};
    }
    return {0, 0};
  }

  std::uint8_t readRegister(std::uint16_t offset) const;

  void updateOutput() {
    const bool condition = (ier_ & uart::kIerModemStatus) != 0 && (msr_ & uart::kMsrDeltas) != 0;
    const bool output = condition && (mcr_ & uart::kMcrOut2) != 0;
    if (output == output_) return;
    output_ = output;
    if (pic_ != nullptr) pic_->setLine(line_, output_);
  }

  std::uint16_t base_;
  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t msr_ = 0;
  std::uint8_t scratch_ = 0;
  std::uint16_t divisor_ = 12;  // 9600 baud, a BIOS default; never used for timing here
  bool output_ = false;
  Pic8259* pic_ = nullptr;
  std::uint8_t line_ = 0;
};

}  // namespace korva::platform
