// Named places in the BIOS data area (segment 0040h) and the ROM that the program and the
// BIOS services use.
#pragma once
#include <cstdint>

namespace korva::platform::bda {

inline constexpr std::uint16_t kSegment = 0x0040;
inline constexpr std::uint16_t kEquipmentWord = 0x0010;   // bits 4..5: initial video (10b colour 80, 11b mono)
inline constexpr std::uint16_t kVideoMode = 0x0049;       // current BIOS video mode
inline constexpr std::uint16_t kColumns = 0x004A;         // text columns
inline constexpr std::uint16_t kPageSize = 0x004C;        // bytes of one video page
inline constexpr std::uint16_t kCursorPosition = 0x0050;  // page 0: column byte, then row byte
inline constexpr std::uint16_t kCrtcBase = 0x0063;        // 3D4h colour, 3B4h mono
inline constexpr std::uint16_t kCgaPalette = 0x0066;      // the last value written to the CGA colour select
inline constexpr std::uint16_t kTimerTicks = 0x006C;      // DOS time of day in timer ticks
inline constexpr std::uint16_t kRows = 0x0084;            // text rows minus one

inline constexpr std::uint16_t kRomSegment = 0xF000;
inline constexpr std::uint16_t kFont8x8Offset = 0xFA6E;  // glyphs 0..127 of the 8 x 8 font
inline constexpr std::uint16_t kModelByteOffset = 0xFFFE;
inline constexpr std::uint8_t kModelAt = 0xFC;

}  // namespace korva::platform::bda
