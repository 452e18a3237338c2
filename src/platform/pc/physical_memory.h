// The first megabyte of the PC's address space, addressed as segment:offset. Text video
// memory (B000h, B800h), the BIOS data area (0040h) and the ROM (F000h) live here.
// Graphics adapters that need more than plain bytes hook their windows elsewhere.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace korva::platform {

inline constexpr std::uint32_t physicalAddress(std::uint16_t segment, std::uint16_t offset) {
  return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

class PhysicalMemory {
 public:
  static constexpr std::uint32_t kSize = 0x100000;

  // Zeroed by the allocator: a page the program never writes takes no memory of the host's.
  PhysicalMemory() : bytes_(static_cast<std::uint8_t*>(std::calloc(kSize, 1))) {
    if (bytes_ == nullptr) throw std::bad_alloc();
  }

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
    return std::span<std::uint8_t>(bytes_.get(), kSize).subspan(physicalAddress(segment, 0), length);
  }
  std::span<const std::uint8_t> segmentBytes(std::uint16_t segment, std::uint32_t length) const {
    return std::span<const std::uint8_t>(bytes_.get(), kSize).subspan(physicalAddress(segment, 0), length);
  }

 private:
  static std::uint32_t wrap(std::uint16_t segment, std::uint16_t offset) {
    return physicalAddress(segment, offset) % kSize;  // the 8086 wraps at 1 MB
  }
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
};

}  // namespace korva::platform
