#include "platform/pc/ega_vga.h"

namespace korva::platform {

EgaVga::EgaVga() {
  for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
    planes_[plane] = planeBytes_.bytes().subspan(plane * kPlaneBytes, kPlaneBytes);
  }
  sequencer_[kSequencerMapMask] = 0x0F;
  graphics_[ega_gc::kBitMask] = 0xFF;
  crtc_[ega_crtc::kHorizontalDisplayEnd] = 79;
  crtc_[ega_crtc::kOffset] = 40;
}

std::uint8_t EgaVga::readPort(std::uint16_t port) {
  switch (port) {
    case ega_port::kStatus:
      // Reading the status resets the attribute controller to expect an index.
      attributeDataNext_ = false;
      statusPhase_ = static_cast<std::uint8_t>(statusPhase_ ^ 0x09);
      return statusPhase_;
    case ega_port::kAttribute: return attributeIndex_;
    case ega_port::kAttributeRead: return attribute_[attributeIndex_ % attribute_.size()];
    case ega_port::kSequencerIndex: return sequencerIndex_;
    case ega_port::kSequencerData: return sequencer_[sequencerIndex_ % sequencer_.size()];
    case ega_port::kGraphicsIndex: return graphicsIndex_;
    case ega_port::kGraphicsData: return graphics_[graphicsIndex_ % graphics_.size()];
    case ega_port::kCrtcIndex: return crtcIndex_;
    case ega_port::kCrtcData: return crtc_[crtcIndex_ % crtc_.size()];
    case ega_port::kDacData: {
      if (!vga_) return 0xFF;
      const DacColour& colour = dac_[dacReadIndex_];
      const std::uint8_t component = dacReadComponent_ == 0   ? colour.red
                                     : dacReadComponent_ == 1 ? colour.green
                                                              : colour.blue;
      if (++dacReadComponent_ == 3) {
        dacReadComponent_ = 0;
        ++dacReadIndex_;
      }
      return component;
    }
    case ega_port::kDacWriteIndex: return dacWriteIndex_;
    default: return 0xFF;
  }
}

void EgaVga::writePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case ega_port::kAttribute:
      // One port for index and data, told apart by a flip-flop.
      if (attributeDataNext_) {
        setAttributeRegister(attributeIndex_, value);
      } else {
        attributeIndex_ = static_cast<std::uint8_t>(value & 0x1F);
      }
      attributeDataNext_ = !attributeDataNext_;
      break;
    case ega_port::kSequencerIndex: sequencerIndex_ = static_cast<std::uint8_t>(value & 0x07); break;
    case ega_port::kSequencerData: setSequencerRegister(sequencerIndex_, value); break;
    case ega_port::kGraphicsIndex: graphicsIndex_ = static_cast<std::uint8_t>(value & 0x0F); break;
    case ega_port::kGraphicsData: setGraphicsRegister(graphicsIndex_, value); break;
    case ega_port::kCrtcIndex: crtcIndex_ = static_cast<std::uint8_t>(value & 0x1F); break;
    case ega_port::kCrtcData: setCrtcRegister(crtcIndex_, value); break;
    case ega_port::kDacReadIndex:
      dacReadIndex_ = value;
      dacReadComponent_ = 0;
      break;
    case ega_port::kDacWriteIndex:
      dacWriteIndex_ = value;
      dacWriteComponent_ = 0;
      break;
    case ega_port::kDacData: {
      if (!vga_) break;
      const auto component = static_cast<std::uint8_t>(value & 0x3F);
      if (dacWriteComponent_ == 0) dacPending_.red = component;
      if (dacWriteComponent_ == 1) dacPending_.green = component;
      if (dacWriteComponent_ == 2) {
        dacPending_.blue = component;
        dac_[dacWriteIndex_++] = dacPending_;
      }
      dacWriteComponent_ = (dacWriteComponent_ + 1) % 3;
      break;
    }
    default: break;
  }
}

void EgaVga::setDacRegister(std::uint8_t index, DacColour colour) {
  dac_[index] = {static_cast<std::uint8_t>(colour.red & 0x3F), static_cast<std::uint8_t>(colour.green & 0x3F),
                 static_cast<std::uint8_t>(colour.blue & 0x3F)};
}

std::uint8_t EgaVga::readMemory(std::uint32_t offset) {
  offset %= kPlaneBytes;
  for (std::size_t plane = 0; plane < planes_.size(); ++plane) latches_[plane] = planes_[plane][offset];
  return latches_[graphics_[ega_gc::kReadMapSelect] & 0x03];
}

std::uint8_t EgaVga::rotated(std::uint8_t value) const {
  const int count = graphics_[ega_gc::kDataRotate] & 0x07;
  return static_cast<std::uint8_t>((value >> count) | (value << ((8 - count) % 8)));
}

std::uint8_t EgaVga::combine(std::uint8_t value, std::uint8_t latch) const {
  switch ((graphics_[ega_gc::kDataRotate] >> 3) & 0x03) {
    case 1: return static_cast<std::uint8_t>(value & latch);
    case 2: return static_cast<std::uint8_t>(value | latch);
    case 3: return static_cast<std::uint8_t>(value ^ latch);
    default: return value;
  }
}

bool EgaVga::writesPlainBytes() const {
  return (graphics_[ega_gc::kMode] & 0x03) == 0 && graphics_[ega_gc::kDataRotate] == 0x00 &&
         graphics_[ega_gc::kEnableSetReset] == 0x00 && graphics_[ega_gc::kBitMask] == 0xFF;
}

void EgaVga::writeMemoryBlock(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
  offset %= kPlaneBytes;
  if (!writesPlainBytes() || offset + bytes.size() > kPlaneBytes) {
    MemoryWindow::writeMemoryBlock(offset, bytes);
    return;
  }
  const std::uint8_t mapMask = sequencer_[kSequencerMapMask];
  for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
    if ((mapMask & (1u << plane)) != 0) std::copy(bytes.begin(), bytes.end(), planes_[plane].begin() + offset);
  }
}

void EgaVga::writeMemory(std::uint32_t offset, std::uint8_t value) {
  offset %= kPlaneBytes;
  // Write mode 0 with nothing in the data's way (no rotation, set/reset, function or bit
  // mask) stores the byte itself in every enabled plane: the way bytes are copied to the
  // screen plane by plane, taken without the general path.
  if (writesPlainBytes()) {
    const std::uint8_t mapMask = sequencer_[kSequencerMapMask];
    for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
      if ((mapMask & (1u << plane)) != 0) planes_[plane][offset] = value;
    }
    return;
  }
  const int writeMode = graphics_[ega_gc::kMode] & 0x03;
  const std::uint8_t mask = graphics_[ega_gc::kBitMask];
  const std::uint8_t mapMask = sequencer_[kSequencerMapMask];
  // Write mode 2 with the data unchanged by the function select: each plane takes its colour
  // bit where the bit mask is set and keeps its latch elsewhere. The live picture draws every
  // sample this way.
  if (writeMode == 2 && (graphics_[ega_gc::kDataRotate] & 0x18) == 0) {
    for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
      if ((mapMask & (1u << plane)) == 0) continue;
      const std::uint8_t colour = (value & (1u << plane)) != 0 ? mask : 0x00;
      planes_[plane][offset] = static_cast<std::uint8_t>(colour | (latches_[plane] & ~mask));
    }
    return;
  }
  for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
    if ((mapMask & (1u << plane)) == 0) continue;
    const std::uint8_t latch = latches_[plane];
    std::uint8_t result = latch;
    if (writeMode == 0) {
      std::uint8_t data = rotated(value);
      if ((graphics_[ega_gc::kEnableSetReset] & (1u << plane)) != 0) {
        data = (graphics_[ega_gc::kSetReset] & (1u << plane)) != 0 ? 0xFF : 0x00;
      }
      result = combine(data, latch);
    } else if (writeMode == 2) {
      result = combine((value & (1u << plane)) != 0 ? 0xFF : 0x00, latch);
    }
    // Write mode 1 stores the latches unchanged; the bit mask does not apply to it.
    if (writeMode != 1) result = static_cast<std::uint8_t>((result & mask) | (latch & ~mask));
    planes_[plane][offset] = result;
  }
}

std::uint8_t EgaVga::planeByte(int plane, std::uint32_t offset) const {
  return planes_[static_cast<std::size_t>(plane) & 3][offset % kPlaneBytes];
}

void EgaVga::setPlaneByte(int plane, std::uint32_t offset, std::uint8_t value) {
  planes_[static_cast<std::size_t>(plane) & 3][offset % kPlaneBytes] = value;
}

void EgaVga::clearPlanes() {
  for (auto& plane : planes_) std::fill(plane.begin(), plane.end(), std::uint8_t{0});
}

std::uint16_t EgaVga::displayStart() const {
  return static_cast<std::uint16_t>((crtc_[ega_crtc::kStartHigh] << 8) | crtc_[ega_crtc::kStartLow]);
}

int EgaVga::displayLines() const {
  const std::uint8_t overflow = crtc_[ega_crtc::kOverflow];
  const int end = crtc_[ega_crtc::kVerticalDisplayEnd] | ((overflow & 0x02) << 7) | ((overflow & 0x40) << 3);
  return end + 1;
}

std::uint8_t EgaVga::screenPixel(int x, int y) const {
  const auto offset = static_cast<std::uint16_t>(displayStart() + y * lineBytes() + x / 8);
  const int bit = 7 - x % 8;
  std::uint8_t index = 0;
  for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
    index = static_cast<std::uint8_t>(index | (((planes_[plane][offset] >> bit) & 1) << plane));
  }
  return index;
}

}  // namespace korva::platform
