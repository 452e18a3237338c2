// The 16-bit wrap-around of the PC's counters and of the program's integers: timer readings
// and the deadlines on them come round every 65536 counts, and the program's signed integers
// keep the low 16 bits of every result.
#pragma once
#include <cstdint>

namespace korva::platform {

// a - b on a 16-bit counter: the counts the falling timer took from reading a to reading b,
// or deadline a moved b counts on. The result wraps as the counter does.
constexpr std::uint16_t wrapDifference16(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(a - b);
}

// `value` cut to 16 bits and read as signed, as the program's integer arithmetic leaves it.
constexpr std::int16_t wrapToInt16(int value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace korva::platform
