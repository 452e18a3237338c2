#include "host/signal/pcm_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace korva::host {

std::size_t PcmInput::read(std::span<float> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const std::size_t wantBytes = std::min(bytes_.size(), (out.size() - filled) * 2 - (oddByte_ ? 1 : 0));
    std::size_t at = 0;
    if (oddByte_) {
      bytes_[0] = heldByte_;
      at = 1;
    }
    const ssize_t got = ::read(fd_, bytes_.data() + at, wantBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {  // end of the pipe, or it broke: the input has ended
      report(got == 0 ? "the pipe was closed by the program writing it"
                      : std::string("reading the pipe failed: ") + std::strerror(errno));
      break;
    }
    const std::size_t have = at + static_cast<std::size_t>(got);
    const std::size_t whole = have / 2;
    for (std::size_t i = 0; i < whole; ++i) {
      const auto sample = static_cast<std::int16_t>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
      out[filled++] = static_cast<float>(sample) / 32768.0f;
    }
    oddByte_ = (have % 2) != 0;
    if (oddByte_) heldByte_ = bytes_[have - 1];
  }
  return filled;
}

}  // namespace korva::host
