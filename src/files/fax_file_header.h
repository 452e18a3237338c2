// The 88-byte header that describes the picture in memory and heads its .FAX file.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "config/settings.h"
#include "files/memory_image.h"

namespace korva::files {

// Describes the picture in the MemoryImage; stored little-endian, field by field, as the
// first 88 bytes of its file. The reserved bytes are kept as read and written back unchanged.
struct FaxFileHeader {
  std::array<std::uint8_t, 10> reserved0{};  // offset 0
  std::uint16_t lineCount = 0;               // offset 10: the line reception ended on, 799 when full
  std::uint16_t reserved12 = 0;              // offset 12: capture and the viewer set it to 0
  std::int16_t topLine = 0;                  // offset 14: where the image viewer was left
  std::uint8_t displayMode = 0;              // offset 16: kept raw, as a file may hold any byte
  config::EgaPalette egaPalette{};           // offset 17: the custom EGA palette
  config::VgaPalette dacPalette{};           // offset 34: the custom VGA colour table
  std::int16_t brightnessShift = 0;          // offset 82
  std::uint16_t viewState = 0;               // offset 84: restored and saved by the viewers
  std::array<std::uint8_t, 2> reserved86{};  // offset 86

  bool operator==(const FaxFileHeader&) const = default;
};

inline constexpr std::size_t kFaxHeaderSize = 88;
using FaxHeaderBytes = std::array<std::uint8_t, kFaxHeaderSize>;

FaxHeaderBytes serializeFaxFileHeader(const FaxFileHeader& header);
FaxFileHeader parseFaxFileHeader(std::span<const std::uint8_t, kFaxHeaderSize> bytes);

// The last line a MemoryImage can hold; a header from a file never claims more after reading.
inline constexpr std::uint16_t kLastImageLine = kImageLines - 1;

// Bytes of each of the four bank blocks of a file for `lineCount`: whole rows of four lines.
// Counted in 32 bits so that a damaged count near 65535 does not wrap to a small block.
constexpr std::uint32_t faxBlockBytes(std::uint16_t lineCount) {
  return ((static_cast<std::uint32_t>(lineCount) + 3) / 4) * static_cast<std::uint32_t>(kLineBytes);
}

}  // namespace korva::files
