// A device on the I/O port bus, and one that owns a window of the memory space (the EGA/VGA
// planes behind A000h). The machine routes each access to the device mapped there.
#pragma once
#include <cstdint>
#include <span>

namespace korva::platform {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t readPort(std::uint16_t port) = 0;
  virtual void writePort(std::uint16_t port, std::uint8_t value) = 0;
};

class MemoryWindow {
 public:
  virtual ~MemoryWindow() = default;
  // `offset` counts from the start of the window.
  virtual std::uint8_t readMemory(std::uint32_t offset) = 0;
  virtual void writeMemory(std::uint32_t offset, std::uint8_t value) = 0;
  // A string move into the window (REP MOVSB): the same as writing the bytes one by one.
  virtual void writeMemoryBlock(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) writeMemory(offset++, b);
  }
};

}  // namespace korva::platform
