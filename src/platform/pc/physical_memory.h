// The first megabyte of the PC's address space, addressed as segment:offset. Text video
// memory (B000h, B800h), the BIOS data area (0040h) and the ROM (F000h) live here.
// Graphics adapters that need more than plain bytes hook their windows elsewhere.
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc/zeroed_bytes.h"

namespace korva::platform {

inline constexpr std::uint32_t physicalAddress(std::uint16_t segment, std::uint16_t offset) {
  return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

class PhysicalMemory {
 public:
  static constexpr std::uint32_t kSize = 0x100000;

  std::uint8_t read8(std::uint16_t segment, std::uint16_t offset) const { return bytes_[wrap(segment, offset)]; }
  void write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) { bytes_[wrap(segment, offset)] = value; }
  std::uint16_t read16(std::uint16_t segment, std::uint16_t offset) const {
    return static_cast<std::uint16_t>(read8(segment, offset) | (read8(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
  }
  void write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    write8(segment, offset, static_cast<std::uint8_t>(value));
    write8(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
  }
  // A run of bytes starting at segment:0 (for devices that scan a whole page).
  std::span<std::uint8_t> segmentBytes(std::uint16_t segment, std::uint32_t length) {
    return bytes_.bytes().subspan(physicalAddress(segment, 0), length);
  }
  std::span<const std::uint8_t> segmentBytes(std::uint16_t segment, std::uint32_t length) const {
    return bytes_.bytes().subspan(physicalAddress(segment, 0), length);
  }

 private:
  static std::uint32_t wrap(std::uint16_t segment, std::uint16_t offset) {
    return physicalAddress(segment, offset) % kSize;  // the 8086 wraps at 1 MB
  }
  ZeroedBytes bytes_{kSize};
};

}  // namespace korva::platform
