#include "platform/pc/pic8259.h"

namespace korva::platform {

std::uint8_t Pic8259::readPort(std::uint16_t port) {
  if (port == kPicMaskPort) return mask_;
  return readInService_ ? inService_ : requests_;
}

}  // namespace korva::platform
