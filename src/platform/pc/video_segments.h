// Where the video cards' memory sits in the address space, as the segments the program and
// the BIOS address it by. Text and graphics of one card share a window.
#pragma once
#include <cstdint>

namespace korva::platform {

inline constexpr std::uint16_t kPlanarSegment = 0xA000;         // EGA/VGA graphics, the four planes
inline constexpr std::uint16_t kMonoTextSegment = 0xB000;       // the monochrome text page
inline constexpr std::uint16_t kHerculesPage0Segment = 0xB000;  // Hercules graphics page 0, four banks
inline constexpr std::uint16_t kHerculesPage1Segment = 0xB800;  // Hercules graphics page 1
inline constexpr std::uint16_t kColourTextSegment = 0xB800;     // the colour text pages
inline constexpr std::uint16_t kCgaSegment = 0xB800;            // CGA graphics, two banks

}  // namespace korva::platform
