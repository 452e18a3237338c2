// The interrupt vector table at 0000:0000 (256 far pointers: offset word, then segment word)
// and the code behind those far pointers. Machine code is not emulated: a C++ handler is
// registered at a far pointer, and an interrupt runs whatever handler the table entry points
// at. Writing the table directly or through DOS has the same effect, as on a PC.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/pc/physical_memory.h"

namespace korva::platform {

struct FarPointer {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
  bool operator==(const FarPointer&) const = default;
};

using InterruptHandler = std::function<void()>;

class InterruptVectors {
 public:
  static constexpr std::uint32_t kTableBytes = 256 * 4;

  explicit InterruptVectors(PhysicalMemory& memory) : memory_(memory) {}

  // Every interrupt reads its entry: straight from the table's bytes, which never wrap.
  FarPointer read(std::uint8_t vector) const {
    const std::span<const std::uint8_t> table = std::as_const(memory_).segmentBytes(0, kTableBytes);
    const std::size_t at = vector * 4u;
    return {static_cast<std::uint16_t>(table[at] | (table[at + 1] << 8)),
            static_cast<std::uint16_t>(table[at + 2] | (table[at + 3] << 8))};
  }
  void write(std::uint8_t vector, FarPointer pointer) {
    const auto at = static_cast<std::uint16_t>(vector * 4);
    memory_.write16(0, at, pointer.offset);
    memory_.write16(0, static_cast<std::uint16_t>(at + 2), pointer.segment);
  }

 private:
  PhysicalMemory& memory_;
};

// The handlers that far pointers lead to. The BIOS's own live at fixed places in the ROM
// segment; the program's get addresses in a code segment of their own.
class InterruptHandlers {
 public:
  static constexpr std::uint16_t kProgramCodeSegment = 0x1000;

  InterruptHandlers() = default;
  // The kept answer points into this object's own entries.
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;

  // Places a handler at the given far pointer (replacing one already there).
  void place(FarPointer at, InterruptHandler handler);
  // Places a handler at the next free address of the program's code segment.
  FarPointer add(InterruptHandler handler);
  void remove(FarPointer at);
  // The handler at a far pointer, or nullptr when no code is there.
  // Every edge's interrupt asks for the same handler again: the last answer is kept until
  // the entries change.
  const InterruptHandler* find(FarPointer at) const {
    if (lastFound_ != nullptr && lastAt_ == at) return lastFound_;
    // A handful of entries: a straight search beats any map here.
    for (const Entry& e : entries_) {
      if (e.at == at) {
        lastAt_ = at;
        lastFound_ = &e.handler;
        return lastFound_;
      }
    }
    return nullptr;
  }

 private:
  struct Entry {
    FarPointer at;
    InterruptHandler handler;
  };
  std::vector<Entry> entries_;
  mutable FarPointer lastAt_;
  mutable const InterruptHandler* lastFound_ = nullptr;
  std::uint16_t nextOffset_ = 0x0100;
};

}  // namespace korva::platform
