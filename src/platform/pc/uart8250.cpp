#include "platform/pc/uart8250.h"

namespace korva::platform {

// Every register but the modem status, which readPort answers itself.
std::uint8_t Uart8250::readRegister(std::uint16_t offset) const {
  const bool dlab = (lcr_ & uart::kLcrDivisorLatch) != 0;
  switch (offset) {
    case uart::kData: return dlab ? static_cast<std::uint8_t>(divisor_ & 0xFF) : 0;
    case uart::kInterruptEnable: return dlab ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_;
    case uart::kInterruptId: {
      const bool condition = (ier_ & uart::kIerModemStatus) != 0 && (msr_ & uart::kMsrDeltas) != 0;
      return condition ? 0x00 : 0x01;  // 00b = modem status; bit 0 set = nothing pending
    }
    case uart::kLineControl: return lcr_;
    case uart::kModemControl: return mcr_;
    case uart::kLineStatus: return 0x60;  // transmitter holding and shift registers empty
    case uart::kScratch: return scratch_;
    default: return 0xFF;
  }
}

void Uart8250::writePort(std::uint16_t port, std::uint8_t value) {
  const bool dlab = (lcr_ & uart::kLcrDivisorLatch) != 0;
  switch (static_cast<std::uint16_t>(port - base_)) {
    case uart::kData:
      if (dlab) divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
      break;  // a byte to send goes nowhere
    case uart::kInterruptEnable:
      if (dlab) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
      } else {
        ier_ = static_cast<std::uint8_t>(value & 0x0F);
        updateOutput();
      }
      break;
    case uart::kLineControl: lcr_ = value; break;
    case uart::kModemControl:
      mcr_ = static_cast<std::uint8_t>(value & 0x1F);
      updateOutput();
      break;
    case uart::kScratch: scratch_ = value; break;
    default: break;  // FIFO control and the status registers take no writes
  }
}

}  // namespace korva::platform
