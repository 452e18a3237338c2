#include "platform/pc/uart8250.h"

namespace korva::platform {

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
