#include "platform/pc/hercules.h"

#include "platform/pc/video_segments.h"

namespace korva::platform {

std::uint8_t Hercules::readPort(std::uint16_t port) {
  if (port == hercules_port::kStatus) {
    // Horizontal and vertical sync alternate so that retrace waits end.
    statusPhase_ = static_cast<std::uint8_t>(statusPhase_ ^ 0x81);
    return statusPhase_;
  }
  if (port == hercules_port::kCrtcData && crtcIndex_ < crtc_.size()) return crtc_[crtcIndex_];
  return 0xFF;
}

void Hercules::writePort(std::uint16_t port, std::uint8_t value) {
  // The 6845 also answers on the even/odd ports below 3B4h/3B5h.
  if (port <= hercules_port::kCrtcData + 2) {
    if ((port & 1) == 0) {
      crtcIndex_ = static_cast<std::uint8_t>(value & 0x1F);
    } else if (crtcIndex_ < crtc_.size()) {
      crtc_[crtcIndex_] = value;
    }
    return;
  }
  if (port == hercules_port::kModeControl) modeControl_ = value;
  if (port == hercules_port::kConfigSwitch) configSwitch_ = static_cast<std::uint8_t>(value & 0x03);
}

bool Hercules::graphicsShown() const {
  return (modeControl_ & hercules_mode::kGraphics) != 0 && (configSwitch_ & hercules_config::kAllowGraphics) != 0;
}

std::uint16_t Hercules::graphicsSegment() const {
  const bool page1 = (modeControl_ & hercules_mode::kPage1) != 0 && (configSwitch_ & hercules_config::kAllowPage1) != 0;
  return page1 ? kHerculesPage1Segment : kHerculesPage0Segment;
}

}  // namespace korva::platform
